// The problem corpus, tests/data/problems.jsonl: one flat JSON object a
// line with a position, its job type, the depth asked for and the known
// truth (solved or not, the length, the set of first moves).
#pragma once
#include <cstdlib>
#include <fstream>
#include <initializer_list>
#include <set>
#include <string>
#include <vector>

#include "input/job.h"

namespace ts {

struct Problem {
    std::string fen;
    std::string type;
    int depth = 0;
    bool solved = false;
    int length = 0;              // moves of the solution, when solved
    std::set<std::string> keys;  // first moves, from-to with a promotion letter
};

// The string member `key` of a line, "" when absent.
inline std::string json_string(const std::string& line, const std::string& key) {
    const std::string pat = "\"" + key + "\": \"";
    const size_t p = line.find(pat);
    if (p == std::string::npos) return "";
    const size_t s = p + pat.size();
    return line.substr(s, line.find('"', s) - s);
}

// The number member `key` of a line, -1 when absent.
inline long json_number(const std::string& line, const std::string& key) {
    const std::string pat = "\"" + key + "\": ";
    const size_t p = line.find(pat);
    return p == std::string::npos ? -1 : std::strtol(line.c_str() + p + pat.size(), nullptr, 10);
}

// The strings of the "keys" array.
inline std::set<std::string> json_keys(const std::string& line) {
    std::set<std::string> keys;
    size_t p = line.find("\"keys\": [");
    if (p == std::string::npos) return keys;
    const size_t e = line.find(']', p);
    for (p = line.find('"', p + 8); p < e; p = line.find('"', p + 1)) {
        const size_t q = line.find('"', p + 1);
        keys.insert(line.substr(p + 1, q - p - 1));
        p = q;
    }
    return keys;
}

inline Problem problem_of(const std::string& line) {
    Problem p;
    p.fen = json_string(line, "fen");
    p.type = json_string(line, "type");
    p.depth = int(json_number(line, "depth"));
    p.solved = line.find("\"solved\": true") != std::string::npos;
    if (p.solved) p.length = int(json_number(line, "length"));
    p.keys = json_keys(line);
    return p;
}

// The job type code of a corpus type name, -1 for an unknown one.
inline int job_type_of(const std::string& type) {
    if (type == "mate") return JT_MATE;
    if (type == "stalemate") return JT_STALE;
    if (type == "selfmate") return JT_SELFMATE;
    if (type == "selfstalemate") return JT_SELFSTALE;
    if (type == "helpmate") return JT_HELPMATE;
    if (type == "helpstalemate") return JT_HELPSTALE;
    return -1;
}

// The problems of the file of the given types (none named: all), in file
// order; false when the file cannot be read.
inline bool read_corpus(const std::string& path, std::initializer_list<const char*> types,
                        std::vector<Problem>& out) {
    std::ifstream in(path);
    if (!in) return false;
    std::string line;
    while (std::getline(in, line)) {
        Problem p = problem_of(line);
        if (p.fen.empty()) continue;
        bool wanted = types.size() == 0;
        for (const char* t : types) wanted = wanted || p.type == t;
        if (wanted) out.push_back(p);
    }
    return true;
}

inline const char* corpus_path() { return KALVO_TEST_DATA "/problems.jsonl"; }

// The corpus problems of the given types (none named: all).
inline std::vector<Problem> load_corpus(std::initializer_list<const char*> types = {}) {
    std::vector<Problem> v;
    read_corpus(corpus_path(), types, v);
    return v;
}

}  // namespace ts
