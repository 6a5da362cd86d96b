// Standard output of this process captured around a call, and the whole
// text of a stdio file.
#pragma once
#include <unistd.h>

#include <cstdio>
#include <string>

namespace ts {

// Everything in f from its start.
inline std::string file_text(std::FILE* f) {
    std::string s;
    std::rewind(f);
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
    return s;
}

// Captures what this process writes to standard output between its
// construction and take() (or its end).
class StdoutCapture {
  public:
    StdoutCapture() {
        std::fflush(stdout);
        saved_ = dup(1);
        file_ = std::tmpfile();
        dup2(fileno(file_), 1);
    }
    StdoutCapture(const StdoutCapture&) = delete;
    StdoutCapture& operator=(const StdoutCapture&) = delete;
    std::string take() {
        std::fflush(stdout);
        dup2(saved_, 1);
        close(saved_);
        std::string s = file_text(file_);
        std::fclose(file_);
        file_ = nullptr;
        return s;
    }
    ~StdoutCapture() {
        if (file_) take();
    }

  private:
    int saved_;
    std::FILE* file_;
};

// What fn() writes to standard output.
template <class Fn>
std::string capture_stdout(Fn fn) {
    StdoutCapture cap;
    fn();
    return cap.take();
}

}  // namespace ts
