// Running the program on the problem corpus: the problems written as jobs
// of the input language, and the verdicts and key moves it printed read
// back and compared with the known truth.
#pragma once
#include <gtest/gtest.h>

#include <cctype>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "../support/corpus.h"
#include "../support/run_binary.h"

namespace corpus {

using ts::load_corpus;
using ts::Problem;
using ts::run_kalvo;
using ts::RunOutput;

// Job letter of the input language, or null for an unknown type.
inline const char* job_letter(const std::string& type) {
    if (type == "mate") return "";
    if (type == "stalemate") return "N";
    if (type == "selfmate") return "s";
    if (type == "selfstalemate") return "S";
    if (type == "helpmate") return "h";
    if (type == "helpstalemate") return "H";
    return nullptr;
}

inline char side_to_move(const std::string& fen) {
    const size_t sp = fen.find(' ');
    return sp == std::string::npos ? 'w' : fen[sp + 1];
}

inline std::string job_input(const std::vector<Problem>& ps) {
    std::string s;
    for (const Problem& p : ps) {
        s += "L E\nF " + p.fen + "\nj" + job_letter(p.type) + "\nz" + std::to_string(p.depth) +
             side_to_move(p.fen) + "\n.\n";
    }
    return s;
}

struct Verdict {
    bool seen = false;
    bool solved = false;
    int moves = -1;
    std::set<std::string> keys;
    std::vector<std::string> odd_lines;  // key lines that did not parse
};

// Long notation of a key line back to from-to coordinates.
inline std::string key_of(const std::string& line, char side, bool* ok) {
    static const std::regex plain("\t[A-Z]([a-h][1-8]) [-:*] ([a-h][1-8])([QRBN ])");
    std::smatch m;
    *ok = true;
    const char rank = side == 'w' ? '1' : '8';
    if (line == "\t  O - O  ") return std::string("e") + rank + "g" + rank;
    if (line == "\t  O-O-O  ") return std::string("e") + rank + "c" + rank;
    if (std::regex_match(line, m, plain)) {
        std::string k = m[1].str() + m[2].str();
        if (m[3].str() != " ") k += char(std::tolower(m[3].str()[0]));
        return k;
    }
    *ok = false;
    return "";
}

// One verdict per "analysing (" header, in output order.
inline std::vector<Verdict> parse_verdicts(const std::string& out, const std::vector<Problem>& ps) {
    std::vector<Verdict> v;
    std::istringstream in(out);
    std::string line;
    static const std::regex sol("Solution \\(in ([0-9]+) moves\\):");
    static const std::regex nosol("No solution in ([0-9]+) moves\\.");
    bool in_keys = false;
    std::smatch m;
    while (std::getline(in, line)) {
        if (in_keys && !line.empty() && line[0] == '\t') {
            bool ok;
            const std::string k = key_of(line, side_to_move(ps[v.size() - 1].fen), &ok);
            if (ok)
                v.back().keys.insert(k);
            else
                v.back().odd_lines.push_back(line);
            continue;
        }
        in_keys = false;
        if (line.rfind("analysing (", 0) == 0) {
            v.emplace_back();
            if (v.size() > ps.size()) break;
        } else if (!v.empty() && std::regex_match(line, m, sol)) {
            v.back().seen = true;
            v.back().solved = true;
            v.back().moves = std::stoi(m[1]);
            in_keys = true;
        } else if (!v.empty() && std::regex_match(line, m, nosol)) {
            v.back().seen = true;
            v.back().moves = std::stoi(m[1]);
        }
    }
    return v;
}

inline std::string describe(const std::set<std::string>& keys) {
    std::string s;
    for (const std::string& k : keys) s += k + " ";
    return s;
}

// Compares every verdict with the corpus truth; returns the number of
// problems that agree in verdict, length and key set.
inline int expect_verdicts_agree(const std::vector<Problem>& ps, const std::vector<Verdict>& v) {
    int agree = 0;
    for (size_t i = 0; i < ps.size() && i < v.size(); ++i) {
        const Problem& p = ps[i];
        const Verdict& got = v[i];
        SCOPED_TRACE(p.type + " in " + std::to_string(p.depth) + ": " + p.fen);
        EXPECT_TRUE(got.seen);
        if (!got.seen) continue;
        EXPECT_TRUE(got.odd_lines.empty()) << got.odd_lines.front();
        EXPECT_EQ(got.solved, p.solved);
        if (p.solved) {
            EXPECT_EQ(got.moves, p.length);
            EXPECT_EQ(got.keys, p.keys)
                << "got " << describe(got.keys) << "want " << describe(p.keys);
        } else {
            EXPECT_GE(got.moves, p.depth);
            EXPECT_TRUE(got.keys.empty());
        }
        if (got.solved == p.solved && (!p.solved || (got.moves == p.length && got.keys == p.keys)))
            ++agree;
    }
    return agree;
}

// Drops what may differ between two runs with different options and input
// files: the options line, the file name and the time figures.
inline std::vector<std::string> stable_lines(const std::string& out) {
    std::istringstream in(out);
    std::string line;
    std::vector<std::string> v;
    while (std::getline(in, line)) {
        if (line.rfind("Options =", 0) == 0 || line.rfind("Input file:", 0) == 0) continue;
        if (line.find("Time (") != std::string::npos) continue;
        v.push_back(line);
    }
    return v;
}

// Runs the problems plainly and with the board consistency check after every
// move: the checked run must report nothing and print the same.
inline void expect_same_under_consistency_checks(const std::vector<Problem>& part,
                                                 const char* tag) {
    const std::string input = job_input(part);
    const RunOutput plain = run_kalvo("", input, tag);
    const RunOutput checked = run_kalvo("-d", input, tag);
    ASSERT_EQ(plain.status, 0);
    EXPECT_EQ(checked.status, 0) << checked.err;
    EXPECT_EQ(checked.err, "");
    EXPECT_EQ(checked.out.find("PANIC"), std::string::npos);
    const std::vector<std::string> want = stable_lines(plain.out), got = stable_lines(checked.out);
    for (size_t i = 0; i < want.size() && i < got.size(); ++i) {
        ASSERT_EQ(got[i], want[i]) << "output line " << i + 1;
    }
    EXPECT_EQ(got.size(), want.size());
    EXPECT_EQ(parse_verdicts(checked.out, part).size(), part.size());
}

}  // namespace corpus
