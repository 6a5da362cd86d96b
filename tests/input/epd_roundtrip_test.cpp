// Every mate problem of the corpus as one EPD line with "dm", run through
// the program in bulk mode: each solved problem comes back as one line with
// its length in "dm" and "ce", its key set in "bm" and a mating line in
// "pv"; an unsolved one prints nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "input/epd.h"
#include "input/fen.h"
#include "input_fixture.h"
#include "movegen/move_gen.h"
#include "output/notation.h"

namespace {

struct Problem {
    std::string fen;
    int depth = 0;
    bool solved = false;
    int length = 0;
    std::vector<std::string> keys;  // from-to, with a promotion letter
};

std::string json_string(const std::string& line, const std::string& key) {
    const std::string pat = "\"" + key + "\": \"";
    const size_t p = line.find(pat);
    if (p == std::string::npos) return "";
    const size_t s = p + pat.size();
    return line.substr(s, line.find('"', s) - s);
}

int json_int(const std::string& line, const std::string& key) {
    const std::string pat = "\"" + key + "\": ";
    const size_t p = line.find(pat);
    return p == std::string::npos ? -1 : std::atoi(line.c_str() + p + pat.size());
}

std::vector<std::string> json_keys(const std::string& line) {
    std::vector<std::string> keys;
    size_t p = line.find("\"keys\": [");
    if (p == std::string::npos) return keys;
    const size_t e = line.find(']', p);
    for (p = line.find('"', p + 8); p < e; p = line.find('"', p + 1)) {
        const size_t q = line.find('"', p + 1);
        keys.push_back(line.substr(p + 1, q - p - 1));
        p = q;
    }
    return keys;
}

std::vector<Problem> mate_problems() {
    std::vector<Problem> out;
    std::ifstream in(std::string(KALVO_TEST_DATA) + "/problems.jsonl");
    std::string line;
    while (std::getline(in, line)) {
        if (json_string(line, "type") != "mate") continue;
        Problem p;
        p.fen = json_string(line, "fen");
        p.depth = json_int(line, "depth");
        p.solved = line.find("\"solved\": true") != std::string::npos;
        if (p.solved) p.length = json_int(line, "length");
        p.keys = json_keys(line);
        out.push_back(p);
    }
    return out;
}

// The keys in standard-algebraic notation, as the program's notation
// writes them for the position.
std::set<std::string> san_keys(const Problem& p) {
    std::set<std::string> out;
    Board b;
    board_clear(b);
    lang.in = LANG_ENGLISH;
    lang.out = LANG_ENGLISH;
    if (!fen_read(p.fen.c_str(), b)) return out;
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
    const std::vector<Problem> problems = mate_problems();
    ASSERT_GT(problems.size(), 100u);

    char path[] = "/tmp/kalvo_epd_XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    {
        std::string text;
        for (size_t i = 0; i < problems.size(); ++i)
            text += problems[i].fen + " dm " + std::to_string(problems[i].depth) + "; id \"p" +
                    std::to_string(i) + "\";\n";
        ASSERT_EQ(write(fd, text.data(), text.size()), ssize_t(text.size()));
        close(fd);
    }
    const std::string cmd = "env -u KALVO_OPTS '" + std::string(KALVO_BINARY) + "' -b " + path;
    FILE* pipe = popen(cmd.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::map<std::string, std::string> by_id;  // id -> whole line
    std::vector<std::string> stray;
    char buf[8192];
    while (std::fgets(buf, sizeof buf, pipe)) {
        std::string line(buf);
        if (!line.empty() && line.back() == '\n') line.pop_back();
        auto ops = operations(line);
        if (ops.count("id"))
            by_id[ops["id"]] = line;
        else
            stray.push_back(line);
    }
    EXPECT_EQ(pclose(pipe), 0);
    std::remove(path);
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
