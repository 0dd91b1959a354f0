// Must not compile: the apply library has no way to the start library's insides.
#include "start/start_library.h"
