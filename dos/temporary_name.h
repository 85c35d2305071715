#pragma once
// The names of the temporary files a replacement writes beside its target
// ("~KV1A2B3.TMP"): one pattern for the writer and for whoever clears what
// a killed program left behind.

#include <cstdint>
#include <string>
#include <string_view>

namespace kavrin {

// Writers take the first free of TemporaryName(0) to
// TemporaryName(kFirstTemporaryNames - 1), and random numbers only when
// all those are taken: a clean-up then finds what a killed writer left by
// looking those names up, without reading the folder.
constexpr uint32_t kFirstTemporaryNames = 16;

// "~KV" + the low 20 bits of number as five upper-case hex digits + ".TMP".
std::string TemporaryName(uint32_t number);
// Whether a host name is one TemporaryName gives, in any letter case (a FAT
// folder may show it in lower case).
bool IsTemporaryName(std::string_view host_name);

}  // namespace kavrin
