// Process-wide option settings, set once at start-up from KALVO_OPTS and the
// command line.  Each setting is named after what it does; the comment gives
// its option letter.
#pragma once

struct Options {
    bool mate2_heuristic = true;   // -2 clears
    bool anti_disabled = false;    // -A sets
    bool answer_heuristic = true;  // -a clears
    bool fac_heuristic = true;     // -f clears
    int bulk = 0;                  // -b level
    bool check_only = false;       // -c
    int debug = 0;                 // -d level
    int special_debug = 0;         // -D level
    long e_level = 0;              // -e level, -E N
    bool gen_test = false;         // -g
    int workers = 1;               // -j N, 0 = one per core: threads of one job's search
    bool help_goal = true;         // -i clears: goal-directed help pruning
    long tree_width = 0;           // -G N
    long h_level = 0;              // -h level, -H N (read by nothing)
    int print_depth = 0;           // -l level, -L = 63
    bool adaptive_memory = true;   // -m clears
    long mem_mb = -1;              // -M N, -1 = built-in default
    long o_level = 0;              // -o level, -O N (read by nothing)
    int ppp_level = 0;             // -p level
    int restrict_level = 999;      // -Q: unset 999, then 0..127
    bool refu_suppress = false;    // -r (toggled by -b)
    int stats = 0;                 // -s level
    bool long_opt = false;         // -S
    int trace = 0;                 // -t level, -T = 63
    int dual = 0;                  // -u level, -U = 999
    bool defender_first = false;   // -x
    long depth_override = 0;       // -z N
    long default_depth = 5;        // -Z N
    int progress = 0;              // PROGRESS_*: -q off, -P on
};

// The progress line of a long job (standard error): shown when standard
// error is a terminal, never, or always.
constexpr int PROGRESS_AUTO = 0, PROGRESS_OFF = 1, PROGRESS_ON = 2;

// Input and output languages: process-wide, kept from job to job.
constexpr int LANG_EITHER = 0, LANG_GERMAN = 1, LANG_ENGLISH = 2;
struct Languages {
    int in = LANG_EITHER;    // input language
    int out = LANG_ENGLISH;  // output language
};

extern Options opt;
extern Languages lang;
extern const char* prog_name;
extern bool banner_printed;
