// The long differential run of the mate-in-2 filter and the FAC tests:
// random positions with a mate in 2 or a near miss
// (tests/support/m2_positions.h) solved as mate in 2 and mate in 3 with and
// without the filters; every other position is a neighbour of a corpus mate
// problem instead.  Every disagreement of verdict or
// keys and every rejected first move that does start a mate in 2 is
// printed with its FEN.
//
//     kalvo_m2_diff [positions [seed [mate3-every]]]
//     kalvo_m2_diff -below FEN
//
// Every mate3-every-th position is also solved as a mate in 3 (0: never).
// With -below, every position two plies after FEN is compared as a mate
// in 2.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "../tests/support/corpus.h"
#include "../tests/support/m2_positions.h"

int main(int argc, char** argv) {
    if (argc > 2 && std::string(argv[1]) == "-below") {
        auto b = std::make_unique<Board>();
        auto t = std::make_unique<RefuTab>();
        if (!m2t::load(*b, argv[2])) return 2;
        std::string faults;
        int rejected = 0;
        const int bad = m2t::compare_below(*b, *t, faults, rejected);
        std::printf("%s%d positions disagree, %d first moves rejected\n", faults.c_str(), bad,
                    rejected);
        return bad ? 1 : 0;
    }
    const long n = argc > 1 ? std::atol(argv[1]) : 100000;
    const unsigned seed = argc > 2 ? unsigned(std::atol(argv[2])) : 1;
    const long every3 = argc > 3 ? std::atol(argv[3]) : 10;
    std::mt19937 rng(seed);
    std::vector<ts::Problem> corpus;
    ts::read_corpus(ts::corpus_path(), {"mate"}, corpus);
    long near_problems = 0;
    auto b = std::make_unique<Board>();
    auto t = std::make_unique<RefuTab>();
    long done = 0, solved2 = 0, solved3 = 0, rejected = 0, mate3 = 0, faults = 0;
    long below_runs = 0, below_rejected = 0, castling = 0, en_passant = 0;
    while (done < n) {
        std::string fen;
        if (done % 2 == 1 && !corpus.empty()) {
            fen = m2t::neighbour_fen(rng, corpus[rng() % corpus.size()].fen);
            if (!m2t::load(*b, fen)) continue;
            ++near_problems;
        } else {
            m2t::pick_position(*b, rng, fen);
        }
        ++done;
        castling += b->b_castle[b->tomove] != 0;
        en_passant += b->b_ep >= 0;
        const m2t::Diff d = m2t::compare(*b, 2, *t);
        solved2 += d.solved;
        rejected += d.rejected;
        if (!d.agree || !d.wrong_rejects.empty()) {
            ++faults;
            std::printf("mate 2 %s: %s%s\n", fen.c_str(), d.agree ? "" : "verdicts differ ",
                        d.wrong_rejects.c_str());
        }
        if (every3 > 0 && done % every3 == 0) {
            ++mate3;
            const m2t::Diff d3 = m2t::compare(*b, 3, *t);
            solved3 += d3.solved;
            if (!d3.agree || !d3.wrong_rejects.empty()) {
                ++faults;
                std::printf("mate 3 %s: %s%s\n", fen.c_str(), d3.agree ? "" : "verdicts differ ",
                            d3.wrong_rejects.c_str());
            }
            // Now and then every position two plies further, as a mate in 2.
            if (done % (20 * every3) == 0) {
                std::string below;
                int rej = 0;
                const int bad = m2t::compare_below(*b, *t, below, rej);
                ++below_runs;
                below_rejected += rej;
                if (bad) {
                    faults += bad;
                    std::printf("below %s:\n%s", fen.c_str(), below.c_str());
                }
            }
        }
    }
    std::printf(
        "%ld positions (%ld with a mate in 2), %ld mate-in-3 jobs (%ld solved), "
        "%ld first moves rejected; %ld positions looked at two plies deeper (%ld first "
        "moves rejected there); %ld faults\n",
        done, solved2, mate3, solved3, rejected, below_runs, below_rejected, faults);
    std::printf(
        "(%ld neighbours of corpus mates, %ld with castling rights, %ld with an e.p. "
        "square)\n",
        near_problems, castling, en_passant);
    return faults ? 1 : 0;
}
