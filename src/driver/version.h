#pragma once
// The version the programs report.

namespace kavrin {
const char* Version();
}
