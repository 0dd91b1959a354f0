// Must not compile: our host drives the plug-ins through the host interface alone.
#include "start/start_library.h"
