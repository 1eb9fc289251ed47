// resume_next.h -- the ignore-and-continue error mode, one statement at a time.
#pragma once

#include "platform/errors.h"

namespace platform {

// Runs one statement; a raised platform error abandons it and execution goes on with the next
// statement. Anything else (ending the process, a bug's std::logic_error) passes through.
template <class Statement>
void ResumeNext(Statement&& statement) {
  try {
    statement();
  } catch (const Error&) {
  }
}

}  // namespace platform
