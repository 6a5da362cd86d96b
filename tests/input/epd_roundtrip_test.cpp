// Every mate problem of the corpus as one EPD line with "dm", run through
// the program in bulk mode: each solved problem comes back as one line with
// its length in "dm" and "ce", its key set in "bm" and a mating line in
// "pv"; an unsolved one prints nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "../support/board_setup.h"
#include "../support/corpus.h"
#include "../support/run_binary.h"
#include "input/epd.h"
#include "input_fixture.h"
#include "movegen/move_gen.h"
#include "output/notation.h"

namespace {

using ts::Problem;

// The keys in standard-algebraic notation, as the program's notation
// writes them for the position.
std::set<std::string> san_keys(const Problem& p) {
    std::set<std::string> out;
    Board b;
    lang.out = LANG_ENGLISH;
    if (!ts::load_fen(b, p.fen.c_str())) return out;
    Movelist l;
    ml_clear(l);
    move_gen(b, &l);
    for (const std::string& k : p.keys) {
        const int from = field_at(k[0] - 'a', k[1] - '1');
        const int to = field_at(k[2] - 'a', k[3] - '1');
        const char promo = k.size() > 4 ? k[4] : '\0';
        static constexpr char promo_letter[6] = {'\0', 'n', 'b', 'r', 'q', '\0'};
        for (Move* m = l.slots; m < l.ml_end; ++m) {
            const bool promotes = b.b_f[from].f_f == F_PAWN && m->m_fig != F_PAWN;
            if (m->m_from == from && m->m_to == to &&
                (promotes ? promo_letter[m->m_fig] == promo : promo == '\0'))
                out.insert(move_san(b, *m));
        }
    }
    return out;
}

std::vector<std::string> words(const std::string& s) {
    std::vector<std::string> w;
    std::istringstream in(s);
    for (std::string x; in >> x;) w.push_back(x);
    return w;
}

// One output line: the operations by opcode, operands as text.
std::map<std::string, std::string> operations(const std::string& line) {
    std::map<std::string, std::string> ops;
    // Past the four position fields.
    size_t p = 0;
    for (int i = 0; i < 4; ++i) p = line.find(' ', p) + 1;
    while (p < line.size()) {
        while (p < line.size() && line[p] == ' ') ++p;
        size_t semi = line.find(';', p);
        if (semi == std::string::npos) break;
        const std::string op = line.substr(p, semi - p);
        const size_t sp = op.find(' ');
        ops[op.substr(0, sp)] = sp == std::string::npos ? "" : op.substr(sp + 1);
        p = semi + 1;
    }
    return ops;
}

TEST(EpdRoundTrip, MateProblemsComeBackWithTheirKeys) {
    input_defaults();
    const std::vector<Problem> problems = ts::load_corpus({"mate"});
    ASSERT_GT(problems.size(), 100u);

    std::string text;
    for (size_t i = 0; i < problems.size(); ++i)
        text += problems[i].fen + " dm " + std::to_string(problems[i].depth) + "; id \"p" +
                std::to_string(i) + "\";\n";
    const ts::RunOutput r = ts::run_kalvo("-b", text, "epd_roundtrip");
    std::map<std::string, std::string> by_id;  // id -> whole line
    std::vector<std::string> stray;
    std::istringstream lines(r.out);
    for (std::string line; std::getline(lines, line);) {
        auto ops = operations(line);
        if (ops.count("id"))
            by_id[ops["id"]] = line;
        else
            stray.push_back(line);
    }
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(stray.empty()) << stray.front();

    int solved = 0;
    for (size_t i = 0; i < problems.size(); ++i) {
        const Problem& p = problems[i];
        const std::string id = "\"p" + std::to_string(i) + "\"";
        auto it = by_id.find(id);
        if (!p.solved) {
            EXPECT_TRUE(it == by_id.end()) << p.fen << ": " << it->second;
            continue;
        }
        ++solved;
        ASSERT_TRUE(it != by_id.end()) << "no line for " << p.fen;
        const std::string& line = it->second;
        auto ops = operations(line);
        EXPECT_EQ(line.compare(0, p.fen.size() + 1, p.fen + " "), 0) << line;
        EXPECT_EQ(ops["dm"], std::to_string(p.length)) << line;
        EXPECT_EQ(ops["ce"], std::to_string(32768 - 2 * p.length)) << line;

        const std::vector<std::string> bm = words(ops["bm"]);
        EXPECT_TRUE(std::is_sorted(bm.begin(), bm.end())) << line;
        const std::set<std::string> want = san_keys(p);
        EXPECT_EQ(want.size(), p.keys.size()) << p.fen;
        EXPECT_EQ(std::set<std::string>(bm.begin(), bm.end()), want) << line;

        // The line starts with a key, alternates for the whole length and
        // ends in mate.
        const std::vector<std::string> pv = words(ops["pv"]);
        ASSERT_EQ(int(pv.size()), 2 * p.length - 1) << line;
        EXPECT_TRUE(want.count(pv.front())) << line;
        EXPECT_EQ(pv.back().back(), '#') << line;

        EXPECT_EQ(ops["acn"].find_first_not_of("0123456789"), std::string::npos) << line;
        EXPECT_FALSE(ops["acn"].empty()) << line;
        EXPECT_FALSE(ops["acs"].empty()) << line;
    }
    EXPECT_GT(solved, 80);
    EXPECT_EQ(int(by_id.size()), solved);
}

}  // namespace
