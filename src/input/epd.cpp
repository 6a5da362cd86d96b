#include "input/epd.h"

#include <cstdio>
#include <cstring>
#include <string_view>

#include "input/job.h"
#include "input/reader.h"

namespace {

// Errors of the current read, write or derivation, and what it is doing;
// a full operand area is reported at most twice per activity.
struct EpdContext {
    int errors = 0;
    const char* activity = "input";
    bool quiet = false;  // count errors without reporting them
};
EpdContext ctx;

// Must come before the first report of an activity: a count left over from an earlier one would
// make epd_read refuse a good line.
void begin(const char* activity) {
    ctx.activity = activity;
    ctx.errors = 0;
}

void report(const char* msg, const char* detail) {
    if (ctx.quiet) {
        ++ctx.errors;
        return;
    }
    char text[256];
    if (detail && *detail)
        std::snprintf(text, sizeof text, "%.99s %.99s", msg, detail);
    else
        std::snprintf(text, sizeof text, "%s", msg);
    input_error(text);
    ++ctx.errors;
}

void report_number(const char* msg, int n) {
    if (ctx.quiet) {
        ++ctx.errors;
        return;
    }
    char text[128];
    std::snprintf(text, sizeof text, "%.99s %d", msg, n);
    input_error(text);
    ++ctx.errors;
}

// Past the second error of any kind only the count goes on, so epd_read still refuses the line.
void report_full() {
    if (ctx.errors < 2)
        report("Too much text in EPD", ctx.activity);
    else
        ++ctx.errors;
}

bool is_blank(char c) { return c == ' ' || c == '\t'; }
bool ends_word(char c) { return c == '\0' || c == ' ' || c == '\t' || c == ';'; }

const char* skip_blanks(const char* p) {
    while (is_blank(*p)) ++p;
    return p;
}

// Copies [s, e) into dst, cut to cap characters.
void copy_cut(char* dst, int cap, const char* s, const char* e) {
    int n = int(e - s) < cap ? int(e - s) : cap;
    std::memcpy(dst, s, size_t(n));
    dst[n] = '\0';
}

// End of a quoted operand starting at s (on the quote): past the closing
// quote, or the end of the line for an unterminated one.
const char* quoted_end(const char* s) {
    // A backslash takes the next character with it, so \" does not close the operand; a backslash
    // at the very end of the line counts alone, which keeps q from stepping over the end mark.
    const char* q = s + 1;
    while (*q && *q != '"') q += (*q == '\\' && q[1]) ? 2 : 1;
    return *q == '"' ? q + 1 : q;
}

// Operands are stored one blank apart, so a text splits at blanks outside
// quoted strings.
const char* operand_end(const char* s) {
    if (*s == '"') return quoted_end(s);
    while (*s && !is_blank(*s)) ++s;
    return s;
}

// Closes the gap the text leaves and adjusts the start of each later text. With "ab" at 1 and "c"
// at 4, e_fill is 5; removing "ab" takes out 3 characters, moves "c" to 1 and leaves e_fill at 2.
void remove_text(EpdRecord& e, int op) {
    const int pos = e.e_ops[op].e_operand;
    if (pos <= 0) return;
    const int len = int(std::strlen(e.e_text + pos)) + 1;
    const int tail = e.e_fill + 1 - (pos + len);
    std::memmove(e.e_text + pos, e.e_text + pos + len, size_t(tail));
    e.e_fill -= len;
    e.e_text[e.e_fill + 1] = '\0';
    e.e_ops[op].e_operand = 0;
    for (int i = 0; i < e.e_nops; ++i)
        if (e.e_ops[i].e_operand > pos) e.e_ops[i].e_operand -= len;
}

void remove_op(EpdRecord& e, int op) {
    remove_text(e, op);
    for (int i = op + 1; i < e.e_nops; ++i) e.e_ops[i - 1] = e.e_ops[i];
    --e.e_nops;
}

// A new operation without operands, or -1 when the record is full.
int add_op(EpdRecord& e, const char* s, const char* end) {
    if (e.e_nops >= EPD_MAX_OPS) {
        report_number("too many EPD-ops, max =", EPD_MAX_OPS);
        return -1;
    }
    EpdOp& o = e.e_ops[e.e_nops];
    copy_cut(o.e_opcode, EPD_OPCODE_LEN, s, end);
    o.e_operand = 0;
    return e.e_nops++;
}

// Reads one position field; an empty word or one longer than the field is
// reported with its name.
const char* read_field(const char* p, char* dst, int cap, const char* name) {
    const char* s = p;
    while (!ends_word(*p)) ++p;
    copy_cut(dst, cap, s, p);
    if (p == s) report("missing EPD part:", name);
    if (p - s > cap) report("EPD field too long:", name);
    return skip_blanks(p);
}

// A word of 1 to EPD_COUNTER_LEN digits ending at a blank or the line end:
// its end, or nullptr.
const char* counter_end(const char* p) {
    const char* s = p;
    while (*p >= '0' && *p <= '9') ++p;
    const bool ok = p > s && p - s <= EPD_COUNTER_LEN && (*p == '\0' || is_blank(*p));
    return ok ? p : nullptr;
}

// The FEN move counters after the four fields, when both are there: two
// words of digits (an opcode never starts with a digit).
const char* read_counters(EpdRecord& e, const char* p) {
    const char* half_end = counter_end(p);
    if (!half_end) return p;
    const char* full = skip_blanks(half_end);
    const char* full_end = counter_end(full);
    if (!full_end) return p;
    copy_cut(e.e_halfmove, EPD_COUNTER_LEN, p, half_end);
    copy_cut(e.e_fullmove, EPD_COUNTER_LEN, full, full_end);
    return skip_blanks(full_end);
}

// Collects the operands of operation op from p; returns where they end.
const char* read_operands(EpdRecord& e, int op, const char* p) {
    // The text is built beyond e_fill and counts only once e_fill moves at the end, so one that
    // does not fit uses up no space.
    const int start = e.e_fill + 1;
    int used = 0;  // characters stored from start on
    bool room = true;
    for (;;) {
        const char* end;
        if (*p == '"') {
            end = quoted_end(p);
        } else {
            end = p;
            while (!ends_word(*end)) ++end;
            if (end == p) break;
        }
        const int len = int(end - p);
        const int sep = used > 0 ? 1 : 0;
        // Room for the operand, its separator and the final end mark.
        if (room && e.e_fill + used + sep + len + 1 > EPD_TEXT_MAX) {
            report_full();
            // Scanning goes on without storing, so that p still reaches the end of this operation
            // and the next one is read from the right place.
            room = false;
        }
        if (room) {
            if (sep) e.e_text[start + used] = ' ';
            std::memcpy(e.e_text + start + used + sep, p, size_t(len));
            used += sep + len;
        }
        p = end;
        if (!is_blank(*p)) break;
        p = skip_blanks(p);
    }
    if (room && used > 0) {
        e.e_text[start + used] = '\0';
        e.e_ops[op].e_operand = start;
        // The end mark counts as used: "e4 d4" in an empty record starts at 1, used is 5 and
        // e_fill becomes 6, so the next text starts at 7.
        e.e_fill += used + 1;
    }
    return p;
}

// Leading blanks, optional sign, digits; 0 when there are none.  Saturates
// instead of overflowing.
long long leading_integer(const char* s) {
    s = skip_blanks(s);
    bool neg = false;
    if (*s == '+' || *s == '-') neg = *s++ == '-';
    // Once v reaches 10^12 further digits are read but dropped, so the magnitude stays below
    // 10^13.
    long long v = 0;
    for (; *s >= '0' && *s <= '9'; ++s)
        if (v < 1000000000000LL) v = v * 10 + (*s - '0');
    return neg ? -v : v;
}

long long first_operand_value(const EpdRecord& e, const char* opcode) {
    int i = epd_find(e, opcode);
    return i < 0 ? 0 : leading_integer(epd_operands(e, i));
}

// Words of the "pv" text when its last word ends with "#", else 0.
int mating_pv_length(const EpdRecord& e) {
    int i = epd_find(e, "pv");
    if (i < 0) return 0;
    int words = 0;
    // Ends up as the final character of the final word: "Qh5+ Kd8 Qd1#" gives '#' and a length of
    // 3.
    char last = '\0';
    for (const char* s = epd_operands(e, i); *s;) {
        s = skip_blanks(s);
        if (!*s) break;
        ++words;
        while (*s && !is_blank(*s)) last = *s++;
    }
    return last == '#' ? words : 0;
}

// Sorts the operands of one operation in ascending byte order.
void sort_operands(EpdRecord& e, const char* opcode) {
    int i = epd_find(e, opcode);
    if (i < 0 || e.e_ops[i].e_operand == 0) return;
    // The views point into a copy, because epd_set_text removes the old text from e_text before it
    // stores the new one.
    char old[EPD_TEXT_MAX + 1];
    std::snprintf(old, sizeof old, "%s", epd_operands(e, i));
    // Stored one blank apart, an operand with its separator takes at least two characters, which
    // bounds the count.
    std::string_view part[EPD_TEXT_MAX / 2 + 1];
    int n = 0;
    for (const char* s = skip_blanks(old); *s; s = skip_blanks(s)) {
        const char* end = operand_end(s);
        part[n++] = std::string_view(s, size_t(end - s));
        s = end;
    }
    for (int k = 1; k < n; ++k)
        for (int j = k; j > 0 && part[j] < part[j - 1]; --j) {
            std::string_view t = part[j];
            part[j] = part[j - 1];
            part[j - 1] = t;
        }
    char joined[EPD_TEXT_MAX + 1];
    size_t len = 0;
    for (int k = 0; k < n; ++k) {
        if (k) joined[len++] = ' ';
        std::memcpy(joined + len, part[k].data(), part[k].size());
        len += part[k].size();
    }
    joined[len] = '\0';
    epd_set_text(e, opcode, joined);
}

}  // namespace

void epd_clear(EpdRecord& e) {
    e.e_board[0] = e.e_tomove[0] = e.e_castle[0] = e.e_ep[0] = '\0';
    e.e_halfmove[0] = e.e_fullmove[0] = '\0';
    e.e_nops = 0;
    e.e_fill = 0;
    e.e_text[0] = '\0';
    e.e_text[1] = '\0';
}

namespace {

// The fields and operations of a record from p on; the errors are counted.
void parse_record(EpdRecord& e, const char* p) {
    epd_clear(e);
    p = read_field(p, e.e_board, EPD_BOARD_LEN, "board");
    p = read_field(p, e.e_tomove, EPD_COLOUR_LEN, "side to move");
    p = read_field(p, e.e_castle, EPD_CASTLE_LEN, "castle rights");
    p = read_field(p, e.e_ep, EPD_EP_LEN, "ep target");
    p = read_counters(e, p);

    while (*p) {
        const char* s = p;
        while (*p && !is_blank(*p) && *p != ';') ++p;
        if (e.e_nops >= EPD_MAX_OPS) {
            report_number("too many EPD-ops, max =", EPD_MAX_OPS);
            return;
        }
        const int op = add_op(e, s, p);
        if (p == s) report("missing EPD part:", "opcode");
        if (p - s > EPD_OPCODE_LEN) report("EPD opcode too long:", e.e_ops[op].e_opcode);
        p = skip_blanks(p);
        if (*p != ';') p = read_operands(e, op, p);
        if (*p != ';') {
            report("missing ';' at end of EPD-op", e.e_ops[op].e_opcode);
            continue;
        }
        p = skip_blanks(p + 1);
    }
}

}  // namespace

EpdReadResult epd_read(EpdRecord& e, const char* line) {
    begin("input");
    epd_clear(e);
    const char* p = skip_blanks(line);
    switch (*p) {
        case '\0':
        case '#': return EPD_NO_POSITION;
        case '%':
        case ';': std::printf("%s\n", line); return EPD_NO_POSITION;
        case '.': return EPD_END;
        default: break;
    }
    // The messages name the record's "id", which may come after the fault:
    // a faulty record is read once quietly to find it, then again aloud.
    ctx.quiet = true;
    parse_record(e, p);
    ctx.quiet = false;
    input_set_record_id(epd_operands(e, epd_find(e, "id")));
    if (ctx.errors == 0) return EPD_POSITION;
    ctx.errors = 0;
    parse_record(e, p);
    return EPD_NO_POSITION;
}

// A "bm" whose only operand is a mate distance, "#N" or "#-N" with N from 1
// to MATE_CLAIM_MAX, as engine suites write a mate claim: N, negative for
// "the side to move is mated", or 0 when the operand is anything else.
namespace {
// The first digit must not be 0, and the loop stops once n passes the maximum, so n cannot
// overflow. "#-4" gives -4; "#0", "#31" and "#3 #4" give 0.
int mate_claim(const EpdRecord& e) {
    const char* t = epd_operands(e, epd_find(e, "bm"));
    if (*t++ != '#') return 0;
    const int sign = *t == '-' ? -1 : 1;
    if (sign < 0) ++t;
    if (*t < '1' || *t > '9') return 0;
    int n = 0;
    while (*t >= '0' && *t <= '9' && n <= MATE_CLAIM_MAX) n = 10 * n + (*t++ - '0');
    return *t == '\0' && n <= MATE_CLAIM_MAX ? sign * n : 0;
}
}  // namespace

// Precedence after a mate claim: a "ce" beyond 32000 either way, then a positive "dm", then a "pv"
// ending in "#", then the plain "ce" with the default depth. job.ana_mode is set on each path.
int epd_job(const EpdRecord& e, int default_depth) {
    // A mate claim is a job of its own only where no result operation says
    // otherwise: a record that carries "ce", "dm" or "pv" keeps their rules.
    if (epd_find(e, "ce") < 0 && epd_find(e, "dm") < 0 && epd_find(e, "pv") < 0) {
        if (const int claim = mate_claim(e)) {
            job.ana_mode = claim > 0 ? AM_ATTACK : AM_DEFEND;
            return claim > 0 ? claim : -claim;
        }
    }
    const long long ce = first_operand_value(e, "ce");
    const long long dm = first_operand_value(e, "dm");
    const int p = mating_pv_length(e);
    int mode, depth;
    if (ce > 32000) {
        // "ce" is 32767 minus the half-moves to mate, and the side to move mates after an odd
        // number: 32762 leaves 5, so depth 3. An even or zero distance fits no such mate and gives
        // mode and depth 0.
        const long long dist = 32767 - ce;
        const bool ok = dist > 0 && dist % 2 == 1;
        mode = ok ? AM_ATTACK : 0;
        depth = ok ? int((32768 - ce) / 2) : 0;
    } else if (ce < -32000) {
        // The mirrored case, where the side to move is mated after an even number of half-moves:
        // -32761 leaves 6, so depth 3.
        const long long dist = ce + 32767;
        const bool ok = dist > 0 && dist % 2 == 0;
        mode = ok ? AM_DEFEND : 0;
        depth = ok ? int(dist / 2) : 0;
    } else if (dm > 0) {
        mode = AM_ATTACK;
        depth = dm > 1000000 ? 1000000 : int(dm);
    } else if (p > 0 && p % 2 == 1) {
        mode = AM_ATTACK;
        // Five words end with the attacker's third move, so depth 3; in the next branch four words
        // give the defender depth 2.
        depth = (p + 1) / 2;
    } else if (p > 0) {
        mode = AM_DEFEND;
        depth = p / 2;
    } else if (ce > 600) {
        mode = AM_ATTACK;
        depth = default_depth;
    } else if (ce >= -600) {
        // Also the branch for a record without "ce", "dm" and mating "pv", since a missing "ce"
        // counts as 0.
        mode = AM_ATTACK + AM_STOP + AM_SHORTEN + AM_DEFEND;
        depth = default_depth;
    } else {
        mode = AM_DEFEND;
        depth = default_depth;
    }
    job.ana_mode = mode;
    return depth;
}

int epd_find(const EpdRecord& e, const char* opcode) {
    for (int i = 0; i < e.e_nops; ++i)
        if (std::strcmp(e.e_ops[i].e_opcode, opcode) == 0) return i;
    return -1;
}

// Index -1 from epd_find is allowed. The pointer goes into e_text and is stale after the next
// change of the record's texts.
const char* epd_operands(const EpdRecord& e, int op) {
    if (op < 0 || op >= e.e_nops) return "";
    return e.e_text + e.e_ops[op].e_operand;
}

// text must not point into e.e_text, because remove_text shifts that area before the copy.
bool epd_set_text(EpdRecord& e, const char* opcode, const char* text) {
    int i = epd_find(e, opcode);
    const bool created = i < 0;
    if (created) {
        i = add_op(e, opcode, opcode + std::strlen(opcode));
        if (i < 0) return false;
    } else {
        remove_text(e, i);
    }
    const int len = int(std::strlen(text));
    if (len == 0) return true;
    if (e.e_fill + len + 1 > EPD_TEXT_MAX) {
        report_full();
        // Undoes add_op, so that a failed call leaves no bare opcode to be printed.
        if (created) remove_op(e, i);
        return false;
    }
    const int pos = e.e_fill + 1;
    std::memcpy(e.e_text + pos, text, size_t(len) + 1);
    e.e_ops[i].e_operand = pos;
    e.e_fill += len + 1;
    return true;
}

bool epd_set_number(EpdRecord& e, const char* opcode, double x) {
    // The negated range test refuses NaN too. Whole numbers up to 9e15 are exact in a double.
    if (!(x >= -9e15 && x <= 9e15)) return false;
    char text[32];
    std::snprintf(text, sizeof text, "%.0f", x);
    return epd_set_text(e, opcode, text);
}

void epd_delete(EpdRecord& e, const char* opcode) {
    int i = epd_find(e, opcode);
    if (i >= 0) remove_op(e, i);
}

void epd_note_result(EpdRecord& e, bool attacker_won, int n, const char* pv, double secs,
                     double moves) {
    begin("output");
    for (const char* op : {"dm", "ce", "acs", "acn", "am", "bm", "pv", "pm"})
        while (epd_find(e, op) >= 0) epd_delete(e, op);
    bool has_ce = false;
    int ce = 0;
    if (attacker_won) {
        epd_set_number(e, "dm", n);
        ce = 32768 - 2 * n;
        has_ce = n >= 1 && ce > 32000;
    } else {
        // n = 0: the side to move is mated now, -32767 ("mated in 0").
        ce = 2 * n - 32767;
        has_ce = n >= 0 && ce < -32000;
    }
    if (has_ce) epd_set_number(e, "ce", ce);
    if (pv && *pv) epd_set_text(e, "pv", pv);
    if (moves >= 0) epd_set_number(e, "acn", moves);
    if (secs >= 0) epd_set_number(e, "acs", secs);
}

void epd_note_keys(EpdRecord& e, const char* keys) {
    if (!keys || !*keys) return;
    // The error count is not reset here, so the limit in report_full also covers errors since the
    // last begin.
    ctx.activity = "output";
    epd_set_text(e, "bm", keys);
}

void epd_write(EpdRecord& e) {
    begin("output");
    auto field = [](const char* s) { return *s ? s : "-"; };
    std::printf("%s %s %s %s", field(e.e_board), field(e.e_tomove), field(e.e_castle),
                field(e.e_ep));
    if (e.e_halfmove[0] && e.e_fullmove[0]) std::printf(" %s %s", e.e_halfmove, e.e_fullmove);
    sort_operands(e, "am");
    sort_operands(e, "bm");
    // Stable: operations with equal opcodes keep their order of creation.
    int order[EPD_MAX_OPS];
    for (int i = 0; i < e.e_nops; ++i) {
        int j = i;
        for (; j > 0 && std::strcmp(e.e_ops[i].e_opcode, e.e_ops[order[j - 1]].e_opcode) < 0; --j)
            order[j] = order[j - 1];
        order[j] = i;
    }
    for (int k = 0; k < e.e_nops; ++k) {
        const EpdOp& o = e.e_ops[order[k]];
        std::printf(" %s", o.e_opcode);
        if (o.e_operand) {
            const char* t = skip_blanks(e.e_text + o.e_operand);
            if (*t) std::printf(" %s", t);
        }
        std::printf(";");
    }
    std::printf("\n");
}

void epd_derive(const EpdRecord* job_rec, const char* move, EpdRecord* out) {
    if (!out) return;
    if (!job_rec) {
        epd_clear(*out);
        return;
    }
    begin("output");
    *out = *job_rec;
    out->e_board[0] = out->e_tomove[0] = out->e_castle[0] = out->e_ep[0] = '\0';
    out->e_halfmove[0] = out->e_fullmove[0] = '\0';
    const int id = epd_find(*job_rec, "id");
    if (id < 0 || job_rec->e_ops[id].e_operand == 0) return;
    char text[EPD_TEXT_MAX + 16];
    std::snprintf(text, sizeof text, "%s & %s", epd_operands(*job_rec, id), move);
    epd_set_text(*out, "id", text);
}
