// An exercise at the window, from its briefing to its score: the briefing
// shown before anything runs (the window's ticks held, nothing recorded);
// once the trainee begins, the session begins (the recording from this
// moment, the prelude played), the start conditions are set and the run
// goes live, graded as it goes (LiveRun); when it is over, the score sheet.
#pragma once

#include "exercise.h"

#include <memory>

namespace rbu::console
{

class Session;
class TFrmMain;

namespace exercise
{

// Runs `exercise` at `window` over `session`, a deferred one; both outlive
// the window's event loop.
void runAtWindow(
    TFrmMain &window, Session &session, std::shared_ptr<const grade::Exercise> exercise);

} // namespace exercise
} // namespace rbu::console
