// Runs the program on every mate, stalemate, selfmate and selfstalemate
// problem of the corpus and compares verdict, length and the exact set of
// key moves with the known truth.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Problem {
    std::string fen;
    std::string type;
    int depth = 0;
    bool solved = false;
    int length = 0;
    std::set<std::string> keys;
};

// The corpus lines are flat JSON objects with fixed member names.
std::string json_string(const std::string& line, const std::string& key) {
    const std::string pat = "\"" + key + "\": \"";
    const size_t p = line.find(pat);
    if (p == std::string::npos) return "";
    const size_t s = p + pat.size();
    return line.substr(s, line.find('"', s) - s);
}

long json_number(const std::string& line, const std::string& key) {
    const std::string pat = "\"" + key + "\": ";
    const size_t p = line.find(pat);
    return p == std::string::npos ? -1 : std::strtol(line.c_str() + p + pat.size(), nullptr, 10);
}

std::set<std::string> json_keys(const std::string& line) {
    std::set<std::string> keys;
    const size_t p = line.find("\"keys\": [");
    if (p == std::string::npos) return keys;
    const size_t e = line.find(']', p);
    std::regex item("\"([a-h][1-8][a-h][1-8][qrbn]?)\"");
    const std::string list = line.substr(p, e - p);
    for (std::sregex_iterator it(list.begin(), list.end(), item), end; it != end; ++it)
        keys.insert((*it)[1]);
    return keys;
}

const char* job_letter(const std::string& type) {
    if (type == "mate") return "";
    if (type == "stalemate") return "N";
    if (type == "selfmate") return "s";
    if (type == "selfstalemate") return "S";
    return nullptr;
}

std::vector<Problem> load_corpus() {
    std::vector<Problem> out;
    std::ifstream in(std::string(KALVO_TEST_DATA) + "/problems.jsonl");
    std::string line;
    while (std::getline(in, line)) {
        Problem p;
        p.type = json_string(line, "type");
        if (!job_letter(p.type)) continue;
        p.fen = json_string(line, "fen");
        p.depth = int(json_number(line, "depth"));
        p.solved = line.find("\"solved\": true") != std::string::npos;
        if (p.solved) p.length = int(json_number(line, "length"));
        p.keys = json_keys(line);
        out.push_back(p);
    }
    return out;
}

char side_to_move(const std::string& fen) {
    const size_t sp = fen.find(' ');
    return sp == std::string::npos ? 'w' : fen[sp + 1];
}

std::string job_input(const std::vector<Problem>& ps) {
    std::string s;
    for (const Problem& p : ps) {
        s += "L E\nF " + p.fen + "\nj" + job_letter(p.type) + "\nz" + std::to_string(p.depth) +
             side_to_move(p.fen) + "\n.\n";
    }
    return s;
}

struct RunOutput {
    int status;
    std::string out, err;
};

std::string slurp(const std::string& path) {
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

RunOutput run_kalvo(const std::string& options, const std::string& input, const std::string& tag) {
    const std::string dir = ::testing::TempDir();
    const std::string in = dir + "/kalvo_corpus_" + tag + ".in";
    const std::string out = dir + "/kalvo_corpus_" + tag + ".out";
    const std::string err = dir + "/kalvo_corpus_" + tag + ".err";
    std::ofstream(in) << input;
    const std::string cmd = "env -u KALVO_OPTS '" + std::string(KALVO_BINARY) + "' " + options +
                            " '" + in + "' >'" + out + "' 2>'" + err + "'";
    const int status = std::system(cmd.c_str());
    return {status, slurp(out), slurp(err)};
}

struct Verdict {
    bool seen = false;
    bool solved = false;
    int moves = -1;
    std::set<std::string> keys;
    std::vector<std::string> odd_lines;  // key lines that did not parse
};

// Long notation of a key line back to from-to coordinates.
std::string key_of(const std::string& line, char side, bool* ok) {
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

std::vector<Verdict> parse_verdicts(const std::string& out, const std::vector<Problem>& ps) {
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

std::string describe(const std::set<std::string>& keys) {
    std::string s;
    for (const std::string& k : keys) s += k + " ";
    return s;
}

TEST(Corpus, EveryDirectAndSelfProblemAgrees) {
    const std::vector<Problem> ps = load_corpus();
    ASSERT_GT(ps.size(), 300u);
    const RunOutput r = run_kalvo("", job_input(ps), "all");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out.find("Illegal board"), std::string::npos);
    EXPECT_EQ(r.out.find("Input error"), std::string::npos);
    const std::vector<Verdict> v = parse_verdicts(r.out, ps);
    ASSERT_EQ(v.size(), ps.size());
    int agree = 0;
    for (size_t i = 0; i < ps.size(); ++i) {
        const Problem& p = ps[i];
        const Verdict& got = v[i];
        SCOPED_TRACE(p.type + " in " + std::to_string(p.depth) + ": " + p.fen);
        ASSERT_TRUE(got.seen);
        EXPECT_TRUE(got.odd_lines.empty()) << got.odd_lines.front();
        EXPECT_EQ(got.solved, p.solved);
        if (p.solved) {
            EXPECT_EQ(got.moves, p.length);
            EXPECT_EQ(got.keys, p.keys) << "got " << describe(got.keys) << "want " << describe(p.keys);
        } else {
            EXPECT_GE(got.moves, p.depth);
            EXPECT_TRUE(got.keys.empty());
        }
        if (got.solved == p.solved && (!p.solved || (got.moves == p.length && got.keys == p.keys)))
            ++agree;
    }
    EXPECT_EQ(agree, int(ps.size()));
}

// Drops what may differ between two runs with different options and input
// files: the options line, the file name and the time figures.
std::vector<std::string> stable_lines(const std::string& out) {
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

TEST(Corpus, ConsistencyChecksAtEveryMoveFindNothing) {
    std::vector<Problem> part;
    const std::vector<Problem> ps = load_corpus();
    for (size_t i = 0; i < ps.size(); ++i)
        if (i % 5 == 0) part.push_back(ps[i]);
    ASSERT_GT(part.size(), 20u);
    const std::string input = job_input(part);
    const RunOutput plain = run_kalvo("", input, "same");
    const RunOutput checked = run_kalvo("-d", input, "same");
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

}  // namespace
