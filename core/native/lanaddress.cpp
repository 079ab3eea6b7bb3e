#include "core/native/lanaddress.h"

namespace tolvex {

void checklanaddress() {}

} // namespace tolvex
