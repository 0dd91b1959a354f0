// Must not compile: the start library has no way to the apply library's insides.
#include "apply/apply_library.h"
