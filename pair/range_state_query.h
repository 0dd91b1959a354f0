// RangeStateQuery: the message by which the apply filter asks the start filter
// for its RangeState, and the reply, which the start filter stores before the
// send returns into the word whose address the first parameter carries.
#pragma once

#include <cstdint>

#include "pair/range_state.h"

constexpr uint32_t kRangeStateQuery = 0x400 + 501;  // WM_USER + 501 = 1525
static_assert(kRangeStateQuery == 1525, "RangeStateQuery is message 1525");

// The word the first parameter points to: 32 bits, as every address of the host process.
using RangeStateReply = RangeStateBlock*;
static_assert(sizeof(RangeStateReply) == 4, "the reply is one 32-bit word");

// The answering side: the block's address into the asker's word.
inline void StoreRangeStateReply(uintptr_t replyWord, RangeStateBlock* block) {
    *reinterpret_cast<RangeStateReply*>(replyWord) = block;
}
