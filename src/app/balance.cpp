// `qor balance`: plays every asked policy, ads setting and seed in worker processes of its own
// (the hidden `qor balance-worker`), then writes the rows, the summary, the plots and the page.
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <numeric>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "app/balance_page.h"
#include "app/balance_plots.h"
#include "app/balance_policy.h"
#include "app/balance_run.h"
#include "app/balance_summary.h"
#include "app/child_pool.h"
#include "app/commands.h"
#include "content/catalogue.h"

namespace Qor::App {

using nlohmann::json;
namespace fs = std::filesystem;

namespace {

constexpr int kReportBarWidth = 30;  // characters
constexpr double kRedrawSeconds = 0.1;
// Has to match the name of the hidden subcommand that reaches RunBalanceWorker, since RunBalance
// puts it first among each child's arguments.
constexpr const char* kWorkerCommand = "balance-worker";
// Linux's link to the running executable, so a worker is the same build as its parent whatever
// PATH or the current folder holds.
constexpr const char* kSelf = "/proc/self/exe";

// One line of a worker's stdout.
void Emit(const json& message) {
  // dump() without an indent escapes newlines inside strings, so one message is exactly one line,
  // which is how the parent splits the stream. The flush is needed because stdout into a pipe is
  // block-buffered: without it the progress would arrive in bursts, and a killed worker would lose
  // the rows still in its buffer.
  std::fputs((message.dump() + "\n").c_str(), stdout);
  std::fflush(stdout);
}

// One run, as the parent sees it. RunBalance sets policy, ads and seed before anything starts; the
// line callback fills results, rows and error from the worker's messages, and the done callback
// sets finished and ended. An empty error means that the run went well.
struct Task {
  std::string policy;
  std::string ads;
  uint64_t seed = 0;
  // The latest count the worker sent. Each message replaces it rather than adding to it.
  int results = 0;
  bool finished = false;
  std::string error;
  ChildPool::Ended ended;
  std::vector<BalanceRow> rows;
};

// Strips spaces and tabs only. A text of nothing else gives an empty string, which ParsePolicies
// skips.
std::string Trim(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// The asked policies in the report's order, or why the list does not read.
std::vector<std::string> ParsePolicies(const std::string& list, std::string& error) {
  std::vector<std::string> asked;
  // A missing comma is taken as the end of the text, so the last name needs no special case. For
  // "a,b" the commas are found at 1 and 3, start goes 0, 2, 4, and 4 is past the size of 3, which
  // ends the loop. Empty pieces, as in "a,,b", are skipped.
  for (size_t start = 0; start <= list.size();) {
    const size_t comma = std::min(list.find(',', start), list.size());
    const std::string name = Trim(list.substr(start, comma - start));
    start = comma + 1;
    if (name.empty()) continue;
    if (!BalancePolicy::Find(name)) {
      error = fmt::format("unknown policy '{}' (known: {})", name, BalancePolicy::Names());
      return {};
    }
    asked.push_back(name);
  }
  // Walks the known policies rather than the asked ones, which gives the report's order and makes
  // a name asked twice count once. An empty list selects every policy.
  std::vector<std::string> ordered;
  for (const BalancePolicy& policy : BalancePolicy::All())
    if (list.empty() || std::find(asked.begin(), asked.end(), policy.Name()) != asked.end())
      ordered.push_back(policy.Name());
  // Reached when the list holds only commas and blanks: it is not empty, so it does not mean every
  // policy, yet it names none.
  if (ordered.empty()) error = "--policies names no policy";
  return ordered;
}

// Counts the CPUs this process may run on, so a limit set with taskset or a cpuset is respected.
// If the call fails, the machine's thread count is used; that may be reported as 0, hence the
// floor of 1.
int CoreCount() {
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
  return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

// Drops the fraction: 59.9 gives "59s" and 125.9 gives "2m05s".
std::string Duration(double seconds) {
  const int s = static_cast<int>(seconds);
  return s >= 60 ? fmt::format("{}m{:02}s", s / 60, s % 60) : fmt::format("{}s", s);
}

void DrawProgress(const std::vector<Task>& tasks, int levels, double elapsed) {
  int64_t done = 0, walls = 0, finished = 0;
  for (const Task& task : tasks) {
    // A finished run counts as all its levels even if it stopped early, so the bar still reaches
    // its end. With three runs of 100, one finished, one at 50 and one at 0, done is 150 of 300
    // and 15 of the 30 characters are filled.
    done += task.finished ? levels : task.results;
    finished += task.finished ? 1 : 0;
    if (!task.rows.empty() && task.rows.back().result == RowResult::kWall) ++walls;
  }
  const int64_t total = static_cast<int64_t>(tasks.size()) * levels;
  // No tasks or no levels would mean dividing by zero, so the bar is shown full instead. The
  // product is taken in 64 bits before the division.
  const int filled = total > 0 ? static_cast<int>(kReportBarWidth * done / total) : kReportBarWidth;
  const std::string bar = std::string(filled, '#') + std::string(kReportBarWidth - filled, '.');
  // The carriage return without a newline draws over the previous state. The caller ends the line
  // with a newline once the drawing is over.
  std::fprintf(stderr, "\r[%s] %lld/%lld results, %lld/%zu runs done, %lld walls, %s ", bar.c_str(),
               static_cast<long long>(done), static_cast<long long>(total), static_cast<long long>(finished),
               tasks.size(), static_cast<long long>(walls), Duration(elapsed).c_str());
  std::fflush(stderr);
}

// Returns an empty string on success, otherwise the reason. The stream is tested after close()
// because buffered text may only reach the disk there, so a full disk would go unnoticed earlier;
// a failed open shows in the same test.
std::string WriteFile(const fs::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  out.close();
  return out ? std::string() : fmt::format("could not write {}", path.string());
}

// One object per task, in task order. A row with 3 attempts that ended in a win adds 3 to results
// but 1 to won. wall_level and error stay null when there is nothing to tell, which the page shows
// as empty cells.
json RunsJson(const std::vector<Task>& tasks) {
  json runs = json::array();
  for (const Task& task : tasks) {
    int64_t results = 0, won = 0, highest = 0;
    json wall = nullptr;
    for (const BalanceRow& row : task.rows) {
      results += row.attempts;
      if (row.Won()) {
        ++won;
        highest = std::max(highest, row.level);
      }
      if (row.result == RowResult::kWall) wall = row.level;
    }
    runs.push_back({{"policy", task.policy},
                    {"ads", task.ads},
                    {"seed", task.seed},
                    {"results", results},
                    {"won", won},
                    {"highest_won", highest},
                    {"wall_level", wall},
                    {"error", task.error.empty() ? json(nullptr) : json(task.error)},
                    {"wall_seconds", task.ended.wallSeconds},
                    {"cpu_seconds", task.ended.cpuSeconds}});
  }
  return runs;
}

// Expects the summary with its "run" member already added by RunBalance: the json is const here,
// and reading an absent key with [] is undefined behaviour.
void PrintSummary(const json& summary, const std::vector<Task>& tasks, const fs::path& dir,
                  const std::string& plotsMissing) {
  std::string text;
  for (const auto& [ads, overall] : summary["overall"].items())
    text += fmt::format("ads {}     {} runs, {} results: {} won, {} lost; {} walls\n", ads,
                        overall["runs"].get<int64_t>(), overall["results"].get<int64_t>(),
                        overall["won"].get<int64_t>(), overall["lost"].get<int64_t>(), overall["walls"].get<int64_t>());
  text += "targets (ads off):\n";
  for (const json& t : summary["targets"]) {
    const json& pass = t["pass"];
    // The verdicts are all four characters wide so that the columns line up. A null pass means
    // that the target was not measured.
    const std::string verdict = pass.is_null() ? "--  " : pass.get<bool>() ? "pass" : "FAIL";
    const std::string figure =
        t["figure"].is_null() ? "-" : fmt::format("{:.1f} {}", t["figure"].get<double>(), t["unit"].get<std::string>());
    // The star marks a pass or fail reached on incomplete data; a target without a verdict gets a
    // blank instead.
    text += fmt::format("  {}{} {:<30} {:<16} {}\n", verdict, t["complete"].get<bool>() || pass.is_null() ? ' ' : '*',
                        t["id"].get<std::string>(), figure, t["detail"].get<std::string>());
  }
  text += fmt::format("warnings   {} (listed in index.html)\n", summary["warnings"].size());
  for (const Task& task : tasks)
    if (!task.error.empty())
      text += fmt::format("error      {} ads {} seed {}: {}\n", task.policy, task.ads, task.seed, task.error);
  const json& run = summary["run"];
  text += fmt::format("wall time  {:.1f} s with {} jobs; {:.1f} s of CPU in the runs ({:.1f} core-minutes)\n",
                      run["wall_seconds"].get<double>(), run["jobs"].get<int>(), run["cpu_seconds"].get<double>(),
                      run["core_minutes"].get<double>());
  text += fmt::format("wrote      {} {} {}{}\n", (dir / "levels.csv").string(), (dir / "summary.json").string(),
                      (dir / "index.html").string(), plotsMissing.empty() ? " and the plots" : "");
  std::fputs(text.c_str(), stdout);
}

}  // namespace

// The child's side of the exchange with RunBalance. Each failure sends its reason as an error
// message before returning a nonzero code, so the parent can report the reason and not just the
// code: 2 for an unknown policy, 1 for a game that did not start, 3 for a run that broke off.
int RunBalanceWorker(const BalanceWorkerOptions& worker) {
  const std::optional<BalancePolicy> policy = BalancePolicy::Find(worker.policy);
  if (!policy) {
    Emit({{"error", fmt::format("unknown policy '{}'", worker.policy)}});
    return 2;
  }
  GameOptions options;
  options.seed = worker.seed;
  options.catalogueFile = worker.catalogueFile;
  KeepInCacheFolder(options);
  Game::StartResult started = BalanceRun::StartGame(options, worker.ads);
  if (!started.game) {
    Emit({{"error", "the game could not start: " + started.error}});
    return 1;
  }
  BalanceRun run(*started.game, *policy);
  const BalanceRun::Outcome outcome = run.Play(
      worker.results,
      [](int results) {
        Emit({{"result", results}});
      },
      [](const BalanceRow& row) {
        Emit({{"row", ToJson(row)}});
      });
  if (!outcome.error.empty()) {
    Emit({{"error", outcome.error}});
    return 3;
  }
  return 0;
}

// Exit codes: 2 for bad arguments or an unusable folder, 1 when the catalogue, the workers or a
// report file fail, 3 when the report was written but a run had an error, 4 when only the plots
// are missing, 0 otherwise.
int RunBalance(const BalanceOptions& balance, const std::string& args) {
  const auto wallStart = std::chrono::steady_clock::now();
  auto elapsed = [&wallStart] {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
  };
  std::string error;
  const std::vector<std::string> policies = ParsePolicies(balance.policies, error);
  if (!error.empty()) {
    std::fprintf(stderr, "qor balance: %s\n", error.c_str());
    return 2;
  }
  const std::vector<std::string> adsSettings =
      balance.ads == "both" ? std::vector<std::string>{"off", "on"} : std::vector<std::string>{balance.ads};
  // Zero or a negative number asks for one job per usable core.
  const int jobs = balance.jobs > 0 ? balance.jobs : CoreCount();

  // A catalogue that does not load stops every run alike: say so once, before starting any.
  const std::string catalogue =
      balance.catalogueFile.empty() ? Content::DataPath("levels.json") : balance.catalogueFile;
  const Content::CatalogueResult loaded = Content::LoadCatalogue(catalogue, qor::engine::VerdictMemo(Content::DefaultCatalogueCheckMemo()));
  if (!loaded.ok) {
    std::fprintf(stderr, "qor balance: the game could not start: %s\n", loaded.error.c_str());
    return 1;
  }
  const fs::path dir = balance.outDir;
  std::error_code ec;
  fs::create_directories(dir, ec);
  // The folder itself is tested, not the error code, since creating one that already exists is no
  // failure. The code only adds a reason to the message.
  if (!fs::is_directory(dir)) {
    std::fprintf(stderr, "qor balance: --out %s is not a folder that can be made%s%s\n", dir.string().c_str(),
                 ec ? ": " : "", ec ? ec.message().c_str() : "");
    return 2;
  }
  // Found out now rather than after the runs: the folder must take the report's files.
  if (std::string unwritable = WriteFile(dir / "levels.csv", CsvHeader()); !unwritable.empty()) {
    std::fprintf(stderr, "qor balance: %s\n", unwritable.c_str());
    return 2;
  }

  std::vector<Task> tasks;
  std::vector<std::vector<std::string>> commands;
  for (const std::string& policy : policies)
    for (const std::string& ads : adsSettings)
      for (int seed = 1; seed <= balance.seeds; ++seed) {
        // The reference holds only until the next emplace_back, which may move the tasks. Tasks
        // and commands grow together, so commands[i] always belongs to tasks[i].
        Task& task = tasks.emplace_back();
        task.policy = policy;
        task.ads = ads;
        task.seed = static_cast<uint64_t>(seed);
        std::vector<std::string> command = {kSelf,       kWorkerCommand,
                                            "--policy",  policy,
                                            "--seed",    std::to_string(seed),
                                            "--ads",     ads,
                                            "--results", std::to_string(balance.levels)};
        if (!balance.catalogueFile.empty()) command.insert(command.end(), {"--catalogue", balance.catalogueFile});
        commands.push_back(std::move(command));
      }

  // Runs of policies that buy more kinds of card tend to get further and take longer: they start
  // first, so that no long run is left alone at the end.
  std::vector<size_t> schedule(tasks.size());
  std::iota(schedule.begin(), schedule.end(), size_t{0});
  // The name came from BalancePolicy::All() through ParsePolicies, which is why the lookup is used
  // without a test.
  auto cards = [&tasks](size_t i) { return BalancePolicy::Find(tasks[i].policy)->Handlers().size(); };
  // Only the indices are sorted, so tasks keep the report's order. With card counts 1, 3, 3 the
  // schedule is 1, 2, 0: the pool's command 0 is task 1. The callbacks get the pool's index and
  // must go through schedule to find their task.
  std::stable_sort(schedule.begin(), schedule.end(), [&](size_t a, size_t b) { return cards(a) > cards(b); });
  std::vector<std::vector<std::string>> scheduled;
  for (size_t i : schedule) scheduled.push_back(commands[i]);

  const bool showProgress = !balance.quiet && isatty(STDERR_FILENO);
  auto line = [&](size_t command, const std::string& text) {
    Task& task = tasks[schedule[command]];
    // With exceptions turned off, a broken line gives a discarded value instead of throwing out of
    // the pool's callback.
    const json message = json::parse(text, nullptr, false);
    if (message.is_discarded() || !message.is_object()) {
      task.error = "a worker wrote a line that is not JSON: " + text.substr(0, 80);
      return;
    }
    if (const auto result = message.find("result"); result != message.end() && result->is_number_integer())
      task.results = result->get<int>();
    if (const auto row = message.find("row"); row != message.end()) {
      if (std::optional<BalanceRow> read = RowFromJson(*row))
        task.rows.push_back(std::move(*read));
      else
        task.error = "a worker sent a row that does not read";
    }
    if (const auto failed = message.find("error"); failed != message.end() && failed->is_string())
      task.error = failed->get<std::string>();
  };
  auto done = [&](size_t command, const ChildPool::Ended& ended) {
    Task& task = tasks[schedule[command]];
    task.finished = true;
    task.ended = ended;
    // An error the worker sent itself says more than how it ended, so the signal or exit code is
    // used only when there is none.
    if (task.error.empty() && ended.signal != 0)
      task.error = fmt::format("the worker was ended by signal {}", ended.signal);
    else if (task.error.empty() && ended.exitCode != 0)
      task.error = fmt::format("the worker exited with code {}", ended.exitCode);
  };
  // A negative start makes the first tick draw at once.
  double drawnAt = -1;
  auto tick = [&] {
    // Ten redraws a second are plenty to read.
    if (!showProgress || elapsed() - drawnAt < kRedrawSeconds) return;
    drawnAt = elapsed();
    DrawProgress(tasks, balance.levels, drawnAt);
  };
  // An empty string means the pool ran through. On failure the function leaves before the report
  // is written, so levels.csv holds just the header from the earlier write test.
  if (std::string failed = ChildPool::Run(scheduled, jobs, line, done, tick); !failed.empty()) {
    if (showProgress) std::fputc('\n', stderr);
    std::fprintf(stderr, "qor balance: %s\n", failed.c_str());
    return 1;
  }
  if (showProgress) {
    // The last tick may have been skipped by the redraw limit, so the final state is drawn once
    // more.
    DrawProgress(tasks, balance.levels, elapsed());
    std::fputc('\n', stderr);
  }

  std::vector<BalanceRow> rows;
  std::string csv = CsvHeader();
  double cpuSeconds = 0;
  bool anyError = false;
  // Goes by task order, not by the order in which runs ended, so the rows come out in the same
  // order whatever the number of jobs.
  for (const Task& task : tasks) {
    for (const BalanceRow& row : task.rows) csv += CsvLine(row);
    rows.insert(rows.end(), task.rows.begin(), task.rows.end());
    cpuSeconds += task.ended.cpuSeconds;
    anyError = anyError || !task.error.empty();
  }
  json summary = BalanceSummary(std::move(rows)).ToJson();
  std::string policyList;
  for (const std::string& p : policies) policyList += (policyList.empty() ? "" : ",") + p;
  // The wall time is read here, before the plots are drawn, so it leaves out drawing them and any
  // installation that needs. 90 s of CPU gives 1.5 core-minutes.
  summary["run"] = {{"command", "qor " + args},
                    {"levels", balance.levels},
                    {"seeds", balance.seeds},
                    {"policies", policyList},
                    {"ads", balance.ads},
                    {"catalogue", catalogue},
                    {"catalogue_levels", loaded.catalogue.levels.size()},
                    {"jobs", jobs},
                    {"wall_seconds", elapsed()},
                    {"cpu_seconds", cpuSeconds},
                    {"core_minutes", cpuSeconds / 60}};
  summary["runs"] = RunsJson(tasks);
  for (const auto& [file, text] : {std::pair{"levels.csv", csv}, std::pair{"summary.json", summary.dump(1) + "\n"}})
    if (std::string failed = WriteFile(dir / file, text); !failed.empty()) {
      std::fprintf(stderr, "qor balance: %s\n", failed.c_str());
      return 1;
    }
  // Draw is given only the folder, so the data files are written first. Its reason for failing
  // does not stop the report: the page shows it in place of the figures.
  const std::string plotsMissing = balance.noPlots ? std::string("not drawn (--no-plots)") : BalancePlots::Draw(dir);
  if (std::string failed = WriteFile(dir / "index.html", BalancePage::Html(summary, plotsMissing)); !failed.empty()) {
    std::fprintf(stderr, "qor balance: %s\n", failed.c_str());
    return 1;
  }
  PrintSummary(summary, tasks, dir, plotsMissing);
  // A failed run outranks missing plots: the code is then 3, and the plots' reason stands only in
  // the page. Plots left out on request are no failure.
  if (anyError) return 3;
  if (!balance.noPlots && !plotsMissing.empty()) {
    std::fprintf(stderr, "qor balance: no plots: %s\n", plotsMissing.c_str());
    return 4;
  }
  return 0;
}

}  // namespace Qor::App
