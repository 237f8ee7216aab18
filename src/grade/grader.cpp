/*
 * Grades a run with one judge per criterion, built from the criterion's rule. Every judge sees
 * every Observation through observe and is asked for its score once, in finish. Grader::start
 * makes the first observation at the run's zero moment. event ends the span at the limit, without
 * observing, once an event comes after the time limit. Otherwise it observes the event and ends
 * the span there if end_when holds, and it ignores every event after the end. Grader::finish
 * settles an end that never came, sums the points, collects failed critical criteria and turns the
 * percent into a mark.
 */
#include "grader.h"

#include <algorithm>
#include <cmath>

namespace rbu::grade
{

using namespace Qt::StringLiterals;

namespace
{

constexpr double MsPerSecond = 1000.0;
// A condition that breaks again and again is marked on the time line this
// many times; the rest are counted.
constexpr std::size_t MostMarkedBreaks = 20;

// Rounds to the nearest millisecond: 1.2344 s gives 1234 ms.
qint64 msOf(double seconds) { return std::llround(seconds * MsPerSecond); }

QString kgText(double kg) { return amountText(kg) + u" кГ"_s; }

// Full points up to `target`, none from `limit`, a straight line between.
double fallingPoints(double full, double value, double target, double limit)
{
    if (value <= target)
        return full;
    if (value >= limit)
        return 0;
    // Only reached when target < value < limit, so the divisor is positive even when limit equals
    // target. Example: full 40, target 10, limit 30, value 20 gives 40 * 10 / 20 = 20 points.
    return full * (limit - value) / (limit - target);
}

class JudgeBase : public Judge
{
protected:
    explicit JudgeBase(const Criterion &c) : criterion(c) { }

    // Copies the mistakes collected so far, so each finish records its mistakes before it calls
    // score.
    CriterionScore score(double points, const Moment &at) const
    {
        CriterionScore s;
        s.criterion = &criterion;
        s.points = points;
        s.at = at;
        s.mistakes = mistakes;
        return s;
    }

    void mistake(const Moment &at, const QString &what)
    {
        mistakes.push_back({at, criterion.id, what});
    }

    const Criterion &criterion;
    std::vector<Mistake> mistakes;
};

// From each empty bunker to the cement start that ends the alarm.
class AlarmJudge final : public JudgeBase
{
public:
    AlarmJudge(const Criterion &c, const AlarmResponse &r) : JudgeBase(c), rule(r) { }

    // One alarm is open at a time. An emptied bunker while one is open is not counted, and a
    // restart with none open is ignored. Facts of one event are taken in order, so an emptying and
    // a restart in the same event give a 0 ms response.
    void observe(const Observation &seen) override
    {
        for (const Fact &f : seen.facts) {
            if (f.kind == FactKind::BunkerEmptied && !open)
                open = Alarm{seen.now, f.bunker};
            if (f.kind == FactKind::CementRestarted && open) {
                answered.push_back({*open, seen.now.ms - open->began.ms, true});
                open.reset();
            }
        }
    }

    CriterionScore finish(const Moment &end) override
    {
        // An alarm still open at the end counts with its time up to the end and is marked as not
        // ended.
        if (open)
            answered.push_back({*open, end.ms - open->began.ms, false});
        // A run with no alarm at all earns full points.
        if (answered.empty()) {
            CriterionScore s = score(criterion.points, end);
            s.measured = u"тревог НЕТ ЦЕМЕНТА не было"_s;
            s.target = targetText();
            return s;
        }
        const Response *worst = &answered.front();
        double sum = 0;
        for (const Response &r : answered) {
            sum += seconds(r);
            // The worst is the longest response; on a tie the first one stays.
            if (r.ms > worst->ms)
                worst = &r;
            if (!r.ended)
                mistake(r.alarm.began,
                    u"НЕТ ЦЕМЕНТА (бункер %1) не снята к концу оценки, %2 с"_s.arg(r.alarm.bunker)
                        .arg(secondsText(seconds(r))));
            else if (seconds(r) > rule.targetS)
                mistake(r.alarm.began,
                    u"ответ на НЕТ ЦЕМЕНТА (бункер %1) через %2 с, цель до %3 с"_s
                        .arg(r.alarm.bunker)
                        .arg(secondsText(seconds(r)), secondsText(rule.targetS)));
        }
        const bool mean = rule.aggregate == AlarmResponse::Aggregate::Mean;
        // Example: target 10 s, limit 30 s, responses of 8 and 20 s. Worst grades 20 s for half
        // the points; Mean grades 14 s for 16/20 = 80 % of them.
        const double figure = mean ? sum / static_cast<double>(answered.size()) : seconds(*worst);
        CriterionScore s = score(
            fallingPoints(criterion.points, figure, rule.targetS, rule.limitS), worst->alarm.began);
        s.figure = figure;
        s.measured = (mean ? u"в среднем %1 с"_s : u"худший ответ %1 с"_s).arg(secondsText(figure))
            + u", тревог: %1"_s.arg(answered.size())
            + (std::all_of(
                   answered.begin(), answered.end(), [](const Response &r) { return r.ended; })
                    ? QString()
                    : u", не снята к концу"_s);
        s.target = targetText();
        return s;
    }

private:
    struct Alarm {
        Moment began;
        int bunker = 1;
    };
    struct Response {
        Alarm alarm;
        qint64 ms = 0;
        bool ended = false;
    };
    static double seconds(const Response &r) { return static_cast<double>(r.ms) / MsPerSecond; }
    QString targetText() const
    {
        return u"до %1 с, 0 баллов с %2 с"_s.arg(
            secondsText(rule.targetS), secondsText(rule.limitS));
    }

    AlarmResponse rule;
    std::optional<Alarm> open;
    std::vector<Response> answered;
};

bool matches(const Press &wanted, const PressEvent &press)
{
    // A NotDelivered step matches any refused press, whatever its kind or name. Any other step
    // needs a delivered press of the same kind and name.
    if (wanted.kind == Press::Kind::NotDelivered)
        return !press.delivered;
    return press.delivered && press.kind == wanted.kind && press.name == wanted.name;
}

QString pressText(const PressEvent &press)
{
    return (press.kind == Press::Kind::DoubleClick ? u"dblclick "_s : u"click "_s) + press.name
        + (press.delivered ? QString() : u" (не принято)"_s);
}

// The steps in order once the start condition holds: full points straight
// through, half with a detour, none when a step is missing in time.
class SequenceJudge final : public JudgeBase
{
public:
    SequenceJudge(const Criterion &c, const Sequence &r) : JudgeBase(c), rule(r) { }

    void observe(const Observation &seen) override
    {
        // Updated before every return, so that finish can date a deadline passed after the last
        // event.
        lastSeen = seen.now;
        // The start condition is checked on every observation, the start included. The observation
        // that meets it is not taken as a step.
        if (!anchor) {
            if (started(seen))
                anchor = seen.now;
            return;
        }
        if (closed)
            return;
        // The first event past the deadline closes the sequence at the deadline's moment, built
        // from the event before, so later presses no longer count.
        if (seen.now.ms > deadline()) {
            closeAt(seen.previous.later(deadline()));
            return;
        }
        if (!seen.press)
            return;
        const Press &next = rule.steps.at(done);
        // A matching press moves on to the next step, and the last step closes the sequence at
        // that press.
        if (matches(next, *seen.press)) {
            ++done;
            if (done == rule.steps.size())
                closeAt(seen.now);
            return;
        }
        // Only the first wrong press is kept; later ones cost nothing more, and the same step is
        // still expected.
        if (!detour)
            detour = Mistake{seen.now, criterion.id,
                u"лишнее нажатие %1, ожидалось %2"_s.arg(pressText(*seen.press), next.text())};
    }

    CriterionScore finish(const Moment &end) override
    {
        if (!anchor) {
            mistake(end, u"не наступило: "_s + afterText());
            CriterionScore s = score(0, end);
            s.measured = u"начало не наступило"_s;
            s.target = targetText();
            return s;
        }
        // An open sequence closes at the end if the deadline has not passed by then, otherwise at
        // the deadline.
        if (!closed)
            closeAt(end.ms <= deadline() ? end : lastSeen.later(deadline()));
        const bool complete = done == rule.steps.size();
        double points = 0;
        // Complete in order earns full points, complete with a detour earns half (40 becomes 20),
        // and an incomplete sequence earns none.
        if (complete)
            points = detour ? criterion.points / 2 : criterion.points;
        if (detour)
            mistakes.push_back(*detour);
        if (!complete)
            mistake(closed.value(),
                u"за %1 с не выполнен шаг %2"_s.arg(
                    secondsText(rule.withinS), rule.steps.at(done).text()));
        // Dated at the detour if there was one, else at the start; an incomplete sequence is dated
        // where it closed.
        CriterionScore s = score(points, detour ? detour->at : anchor.value());
        if (!complete)
            s.at = closed.value();
        const double took
            = static_cast<double>(closed.value().ms - anchor.value().ms) / MsPerSecond;
        if (complete)
            s.figure = took;
        s.measured = complete ? (detour ? u"с отступлением, за %1 с"_s : u"по порядку, за %1 с"_s)
                                    .arg(secondsText(took))
                              : u"шагов выполнено: %1 из %2"_s.arg(done).arg(rule.steps.size());
        s.target = targetText();
        return s;
    }

private:
    bool started(const Observation &seen) const
    {
        if (const auto *condition = std::get_if<Condition>(&rule.after))
            return condition->holds(seen.console, seen.now.seconds());
        const QString &text = std::get<QString>(rule.after);
        return std::any_of(seen.journal.begin(), seen.journal.end(),
            [&text](const QString &line) { return line.contains(text); });
    }
    QString afterText() const
    {
        if (const auto *condition = std::get_if<Condition>(&rule.after))
            return condition->text();
        return u"journal: "_s + std::get<QString>(rule.after);
    }
    QString targetText() const
    {
        QStringList steps;
        for (const Press &p : rule.steps)
            steps << p.name;
        return u"после %1: %2 за %3 с"_s.arg(
            afterText(), steps.join(u", "_s), secondsText(rule.withinS));
    }
    qint64 deadline() const { return anchor.value().ms + msOf(rule.withinS); }
    void closeAt(const Moment &at) { closed = at; }

    Sequence rule;
    Moment lastSeen;
    std::optional<Moment> anchor;
    std::optional<Moment> closed;
    std::size_t done = 0;
    std::optional<Mistake> detour;
};

// A target reached within the time.
class ReachJudge final : public JudgeBase
{
public:
    ReachJudge(const Criterion &c, const Reach &r) : JudgeBase(c), rule(r) { }

    void observe(const Observation &seen) override
    {
        // The first moment the condition holds is kept even when it comes after the deadline;
        // finish then judges it too late.
        if (!reached && rule.condition.holds(seen.console, seen.now.seconds()))
            reached = seen.now;
        // The first observation is always taken; after it, only observations at or before the
        // deadline.
        if (!lastInTime || seen.now.ms <= deadline())
            lastInTime = seen.now;
    }

    CriterionScore finish(const Moment &end) override
    {
        const bool inTime = reached && reached->ms <= deadline();
        // A miss is dated at the end if that is within the time, otherwise at the deadline.
        const Moment missed = end.ms <= deadline() ? end : lastInTime.value().later(deadline());
        if (!inTime)
            mistake(missed,
                u"за %1 с не достигнуто: %2"_s.arg(
                    secondsText(rule.withinS), rule.condition.text()));
        CriterionScore s = score(inTime ? criterion.points : 0, inTime ? *reached : missed);
        if (reached)
            s.figure = reached->seconds();
        s.measured
            = reached ? u"за %1 с"_s.arg(secondsText(reached->seconds())) : u"не достигнуто"_s;
        s.target = u"%1 за %2 с"_s.arg(rule.condition.text(), secondsText(rule.withinS));
        return s;
    }

private:
    // Measured from ms 0, the run's start, not from any other event.
    qint64 deadline() const { return msOf(rule.withinS); }

    Reach rule;
    std::optional<Moment> reached;
    std::optional<Moment> lastInTime;
};

// Presses that must not happen, each costing the penalty.
class ForbiddenJudge final : public JudgeBase
{
public:
    ForbiddenJudge(const Criterion &c, const Forbidden &r) : JudgeBase(c), rule(r) { }

    void observe(const Observation &seen) override
    {
        if (!seen.press)
            return;
        for (const Press &action : rule.actions)
            if (matches(action, *seen.press)) {
                mistake(seen.now,
                    seen.press->delivered ? u"запрещено: "_s + pressText(*seen.press)
                                          : u"нажатие не принято: "_s
                            + pressText({seen.press->kind, seen.press->name, true}));
                return;
            }
    }

    CriterionScore finish(const Moment &end) override
    {
        const auto count = static_cast<double>(mistakes.size());
        // Points never go below zero: 30 points, penalty 10 and 4 violations give 0, not -10.
        CriterionScore s = score(std::max(0.0, criterion.points - rule.penalty * count),
            mistakes.empty() ? end : mistakes.front().at);
        s.figure = count;
        s.measured = u"нарушений: %1"_s.arg(mistakes.size());
        QStringList actions;
        for (const Press &p : rule.actions)
            actions << p.text();
        s.target
            = u"ни разу: %1; %2 за каждое"_s.arg(actions.join(u", "_s), amountText(rule.penalty));
        return s;
    }

private:
    Forbidden rule;
};

// The manual doses of one dispenser against the target weight.
class DeviationJudge final : public JudgeBase
{
public:
    DeviationJudge(const Criterion &c, const Deviation &r) : JudgeBase(c), rule(r) { }

    void observe(const Observation &seen) override
    {
        // Only doses of this dispenser weighed while AutoRegim is off count as manual.
        for (const Fact &f : seen.facts)
            if (f.kind == FactKind::DoseWeighed && f.dispenser == rule.dispenser
                && !seen.console.state().AutoRegim)
                doses.push_back({seen.now, f.kg});
    }

    CriterionScore finish(const Moment &end) override
    {
        if (doses.empty()) {
            mistake(end, u"ручной дозы не было"_s);
            CriterionScore s = score(0, end);
            s.measured = u"ручной дозы не было"_s;
            s.target = targetText();
            return s;
        }
        const Dose *worst = &doses.front();
        for (const Dose &d : doses) {
            if (off(d) > off(*worst))
                worst = &d;
            if (off(d) > rule.toleranceKg)
                mistake(d.at, u"доза %1, цель %2"_s.arg(kgText(d.kg), targetText()));
        }
        // All or nothing on the worst dose. Example: target 110, tolerance 5, doses 108 and 116
        // kg: the worst is 6 kg off, so the criterion scores 0, and only 116 is marked.
        CriterionScore s = score(off(*worst) <= rule.toleranceKg ? criterion.points : 0, worst->at);
        s.figure = worst->kg;
        s.measured = doses.size() == 1
            ? kgText(worst->kg)
            : u"доз: %1, худшая %2"_s.arg(doses.size()).arg(kgText(worst->kg));
        s.target = targetText();
        return s;
    }

private:
    struct Dose {
        Moment at;
        double kg = 0;
    };
    double off(const Dose &d) const { return std::abs(d.kg - rule.targetKg); }
    QString targetText() const
    {
        return amountText(rule.targetKg) + u" ± "_s + kgText(rule.toleranceKg);
    }

    Deviation rule;
    std::vector<Dose> doses;
};

// The share of the graded time a condition holds: each state counts from the
// event that made it to the next event.
class KeepJudge final : public JudgeBase
{
public:
    KeepJudge(const Criterion &c, const Keep &r) : JudgeBase(c), rule(r) { }

    void observe(const Observation &seen) override
    {
        // Accounting comes first, so the time since the event before counts with the state that
        // held until now.
        account(seen.now.ms);
        const bool now = rule.condition.holds(seen.console, seen.now.seconds());
        if (holding && !now) {
            ++breaks;
            // Only the first MostMarkedBreaks breaks are marked on the time line; finish sums up
            // the rest in one mistake.
            if (breaks <= MostMarkedBreaks)
                mistake(seen.now, u"нарушено: "_s + rule.condition.text());
        }
        holding = now;
    }

    CriterionScore finish(const Moment &end) override
    {
        account(end.ms);
        // Example: held 30000 of 40000 ms gives 0.75. With no time elapsed, the share is 1 or 0 by
        // the current state.
        const double share = span > 0 ? static_cast<double>(held) / static_cast<double>(span)
                                      : (holding ? 1.0 : 0.0);
        if (breaks > MostMarkedBreaks)
            mistake(end, u"и ещё нарушений: %1"_s.arg(breaks - MostMarkedBreaks));
        CriterionScore s = score(share >= rule.minFraction ? criterion.points : 0,
            mistakes.empty() ? end : mistakes.front().at);
        s.figure = share;
        s.measured = u"%1 % времени"_s.arg(amountText(share * 100));
        s.target = u"%1 не менее %2 % времени"_s.arg(
            rule.condition.text(), amountText(rule.minFraction * 100));
        return s;
    }

private:
    void account(qint64 ms)
    {
        // The first call only sets the starting point.
        if (last) {
            span += ms - *last;
            if (holding)
                held += ms - *last;
        }
        last = ms;
    }

    Keep rule;
    std::optional<qint64> last;
    bool holding = false;
    qint64 held = 0;
    qint64 span = 0;
    std::size_t breaks = 0;
};

std::unique_ptr<Judge> judgeOf(const Criterion &c)
{
    struct Make {
        const Criterion &c;
        std::unique_ptr<Judge> operator()(const AlarmResponse &r) const
        {
            return std::make_unique<AlarmJudge>(c, r);
        }
        std::unique_ptr<Judge> operator()(const Sequence &r) const
        {
            return std::make_unique<SequenceJudge>(c, r);
        }
        std::unique_ptr<Judge> operator()(const Reach &r) const
        {
            return std::make_unique<ReachJudge>(c, r);
        }
        std::unique_ptr<Judge> operator()(const Forbidden &r) const
        {
            return std::make_unique<ForbiddenJudge>(c, r);
        }
        std::unique_ptr<Judge> operator()(const Deviation &r) const
        {
            return std::make_unique<DeviationJudge>(c, r);
        }
        std::unique_ptr<Judge> operator()(const Keep &r) const
        {
            return std::make_unique<KeepJudge>(c, r);
        }
    };
    // Picks one overload for each Rule alternative; std::visit does not compile if an alternative
    // has no overload.
    return std::visit(Make{c}, c.rule);
}

} // namespace

QString secondsText(double seconds) { return amountText(seconds); }

QString amountText(double value)
{
    // Rounds to tenths and drops a zero decimal: 12.34 gives "12.3", 119.96 gives "120".
    const double tenths = std::round(value * 10) / 10;
    return QString::number(tenths, 'f', tenths == std::floor(tenths) ? 0 : 1);
}

std::vector<Mistake> RunScore::mistakes() const
{
    std::vector<Mistake> all;
    for (const CriterionScore &c : criteria)
        all.insert(all.end(), c.mistakes.begin(), c.mistakes.end());
    // A stable sort keeps the criteria's order among mistakes at the same millisecond.
    std::stable_sort(all.begin(), all.end(),
        [](const Mistake &a, const Mistake &b) { return a.at.ms < b.at.ms; });
    return all;
}

Grader::Grader(const Exercise &graded) : exercise(graded)
{
    // Judges follow the criteria's order, and finish scores them in the same order.
    for (const Criterion &c : exercise.criteria)
        judges.push_back(judgeOf(c));
}

Grader::~Grader() = default;

void Grader::start(const ConsoleCore &console, const Moment &at)
{
    begun = at;
    previous = at;
    const QStringList none;
    // The start observation has the same moment for now and previous, and no press, facts or
    // journal lines.
    observe({console, at, at, nullptr, {}, none});
    // If end_when already holds at the start, the graded span ends at zero.
    if (exercise.endWhen && exercise.endWhen->holds(console, at.seconds()))
        endAt(at, u"выполнено условие "_s + exercise.endWhen->text());
}

void Grader::event(const ConsoleCore &console, const Moment &at, const PressEvent *press,
    std::span<const Fact> facts, const QStringList &journal)
{
    if (over())
        return;
    const qint64 limit = msOf(exercise.timeLimitS);
    // An event exactly at the limit is still observed. A later one ends the span at the limit and
    // is not seen by any judge.
    if (at.ms > limit) {
        endAt(
            previous.later(limit), u"истекло время, %1 с"_s.arg(secondsText(exercise.timeLimitS)));
        return;
    }
    observe({console, at, previous, press, facts, journal});
    previous = at;
    // Checked after observing, so the event that meets end_when still counts.
    if (exercise.endWhen && exercise.endWhen->holds(console, at.seconds()))
        endAt(at, u"выполнено условие "_s + exercise.endWhen->text());
}

void Grader::observe(const Observation &seen)
{
    for (const auto &judge : judges)
        judge->observe(seen);
}

void Grader::endAt(const Moment &at, const QString &why)
{
    ended = at;
    endReason = why;
}

RunScore Grader::finish(const Moment &last)
{
    if (!ended) {
        // With no end yet, a last moment at or past the limit is reported as time running out, and
        // anything shorter as a recording that ended early.
        if (last.ms >= msOf(exercise.timeLimitS))
            endAt(last, u"истекло время, %1 с"_s.arg(secondsText(exercise.timeLimitS)));
        else
            endAt(last, u"запись кончилась раньше"_s);
    }
    RunScore run;
    run.start = begun;
    run.end = ended.value();
    run.endReason = endReason;
    for (const auto &judge : judges) {
        run.criteria.push_back(judge->finish(ended.value()));
        const CriterionScore &s = run.criteria.back();
        run.total += s.points;
        if (s.criterion->critical && s.failed())
            run.criticalFailed << s.criterion->id;
    }
    run.max = exercise.maxPoints();
    // A total maximum of zero gives 0 percent.
    run.percent = run.max > 0 ? run.total / run.max * 100 : 0;
    // Passing needs no failed critical criterion and at least pass_percent. Example: 56 of 80
    // points is 70 %, which passes a pass_percent of 70.
    run.passed = run.criticalFailed.isEmpty() && run.percent >= exercise.passPercent;
    run.mark = exercise.mark(run.percent, !run.criticalFailed.isEmpty());
    return run;
}

} // namespace rbu::grade
