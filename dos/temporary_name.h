#pragma once
// The names of the temporary files a replacement writes beside its target
// ("~KV1A2B3.TMP"): one pattern for the writer and for whoever clears what
// a killed program left behind.

#include <cstdint>
#include <string>
#include <string_view>

namespace kavrin {

// "~KV" + the low 20 bits of number as five upper-case hex digits + ".TMP".
std::string TemporaryName(uint32_t number);
// Whether a host name is one TemporaryName gives, in any letter case (a FAT
// folder may show it in lower case).
bool IsTemporaryName(std::string_view host_name);

}  // namespace kavrin
