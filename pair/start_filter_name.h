// The start filter's name: the name it registers under and the one the apply filter looks for
// among the host's filters, byte for byte. Defined once, for both libraries.
#pragma once

constexpr char kStartFilterName[] = "\x83x\x83\x8B\x83\x82\x83\x89\x8AJ\x8En";  // ベルモラ開始
