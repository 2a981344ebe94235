#pragma once
// The runner's window as plain state, for driving the run without widgets.

#include "TestRun.h"

#include <map>
#include <set>
#include <vector>

struct FakeRunnerWindow : RunnerWindow {
    std::map<RunnerLabel, QString> labels;
    std::set<RunnerLabel> hidden;
    QString memo;
    bool startHidden = false;
    std::vector<QString> announced;

    void setLabelText(RunnerLabel label, const QString& text) override { labels[label] = text; }
    void setMemoText(const QString& text) override { memo = text; }
    void hideLabel(RunnerLabel label) override { hidden.insert(label); }
    void hideStartButton() override { startHidden = true; }
    void announce(const QString& text) override { announced.push_back(text); }
    QString operator[](RunnerLabel label) const {
        const auto it = labels.find(label);
        return it == labels.end() ? QString() : it->second;
    }
};
