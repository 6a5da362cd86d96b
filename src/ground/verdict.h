// The verdict of an analysis: solved in n, or fails within n (no solution
// in n or fewer), or never.  One word, bit 0 solved and the count above it;
// the memory keeps the same value in one byte.  Only this file knows the
// layout: the search, the memory and the printers ask by name.
//
// The count is moves for every analysis but help play, which counts plies:
// the two are distinct types, and the conversions between them are named.
#pragma once
#include <concepts>
#include <cstdint>

// The failure depth of a goal that cannot be reached at any depth.
constexpr int NEVER = 63;

struct InMoves {};
struct InPlies {};

template <class Unit>
class BasicVerdict {
  public:
    // Fails within 0: proves nothing.  The memory's empty byte.
    constexpr BasicVerdict() = default;

    static constexpr BasicVerdict solved_in(int n) { return BasicVerdict(uint32_t(n) << 1 | 1u); }
    static constexpr BasicVerdict fails_within(int n) { return BasicVerdict(uint32_t(n) << 1); }
    static constexpr BasicVerdict never() { return fails_within(NEVER); }

    constexpr bool solved() const { return word_ & 1u; }
    constexpr bool is_never() const { return *this == never(); }
    // Solved: the length of the shortest solution; not solved: the depth
    // proven to fail.
    constexpr int moves() const requires std::same_as<Unit, InMoves> { return count(); }
    constexpr int plies() const requires std::same_as<Unit, InPlies> { return count(); }
    // The greatest depth proven to fail: a solution in n means none in n - 1.
    constexpr int failure_depth() const { return count() - (solved() ? 1 : 0); }

    // The word, for a trace or a test message that prints it.
    constexpr uint32_t word() const { return word_; }

    friend constexpr bool operator==(BasicVerdict, BasicVerdict) = default;

  private:
    constexpr explicit BasicVerdict(uint32_t word) : word_(word) {}
    constexpr int count() const { return int(word_ >> 1); }

    uint32_t word_ = 0;

    friend constexpr uint8_t memory_byte(BasicVerdict<InMoves> v);
    friend constexpr BasicVerdict<InMoves> memory_verdict(uint8_t byte);
};

using Verdict = BasicVerdict<InMoves>;     // every analysis but help play
using PlyVerdict = BasicVerdict<InPlies>;  // help play

// A verdict in moves as the same verdict in plies.
constexpr PlyVerdict in_plies(Verdict v) {
    return v.solved() ? PlyVerdict::solved_in(2 * v.moves())
                      : PlyVerdict::fails_within(2 * v.moves());
}
// A verdict in plies as moves: an odd ply count rounds down.
constexpr Verdict in_moves(PlyVerdict v) {
    return v.solved() ? Verdict::solved_in(v.plies() / 2) : Verdict::fails_within(v.plies() / 2);
}
// The moves that span a number of plies.
constexpr int moves_spanning(int plies) { return (plies + 1) / 2; }

// The memory keeps a verdict in moves in one byte.  Its order is what the
// memory relies on: a note raises the stored byte only to a larger one, and
// eviction prefers the smaller; 0 (fails within 0) is a node that knows
// nothing.
constexpr uint8_t memory_byte(Verdict v) { return uint8_t(v.word_); }
constexpr Verdict memory_verdict(uint8_t byte) { return Verdict(byte); }

static_assert(sizeof(Verdict) == sizeof(uint32_t));
static_assert(Verdict::never().moves() == NEVER && !Verdict::never().solved());
static_assert(Verdict::solved_in(2).failure_depth() == 1 && Verdict().moves() == 0);
static_assert(in_plies(Verdict::solved_in(3)) == PlyVerdict::solved_in(6));
static_assert(in_moves(PlyVerdict::fails_within(7)) == Verdict::fails_within(3));
static_assert(moves_spanning(7) == 4);
static_assert(memory_byte(Verdict::never()) == 126 && memory_byte(Verdict::solved_in(1)) == 3);
