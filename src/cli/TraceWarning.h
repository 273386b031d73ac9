#pragma once

#include <cstdio>
#include <string>

#include "protocol/TraceFile.h"

namespace tarnel::cli {

// The trace is the technician's record of the run: if part of it could not be written, say so
// after everything else, whatever the run's outcome.
class TraceWarning {
public:
    TraceWarning(const tarnel::TraceFile& trace, const std::string& path)
        : m_trace(trace), m_path(path) {}
    TraceWarning(const TraceWarning&) = delete;
    TraceWarning& operator=(const TraceWarning&) = delete;
    ~TraceWarning() {
        if (const auto& error = m_trace.writeError())
            std::fprintf(stderr, "Warning: the trace file %s is incomplete: %s\n", m_path.c_str(),
                         error->c_str());
    }

private:
    const tarnel::TraceFile& m_trace;
    const std::string& m_path;
};

}  // namespace tarnel::cli
