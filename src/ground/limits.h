// How deep a run may go: the deepest job, and the most moves that are made
// on a board at once while it is analysed and printed.
#pragma once

// The deepest job, in moves; a deeper one is refused before it is analysed.
constexpr int MAX_DEPTH = 30;

// Every analysis makes two moves per move of its depth (help play two
// plies; a direct or self job the attacker's move and the reply, the last
// of them in the one-move solvers), the solution trees and the principal
// variation replay such an analysis move by move, and the notation plays a
// move on a copy only where the analysis would have made it.  The first
// move of -x and of the defender's question comes on top of that.
constexpr int MAX_MOVES_MADE = 2 * MAX_DEPTH + 1;
