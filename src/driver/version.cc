#include "driver/version.h"

namespace kavrin {
const char* Version() { return "1.0"; }
}
