// The host's own filters, to stand between the start and apply filters.
#pragma once

#include <string>

#include "host/filter_table.h"

enum class BuiltinKind { Invert, Grey, BoxBlur, PassThrough };

// A table for one of the host's filters; PassThrough takes the given name.
FilterTable BuiltinFilterTable(BuiltinKind kind, const char* name = nullptr);
bool ParseBuiltinKind(const std::string& text, BuiltinKind* kind);
