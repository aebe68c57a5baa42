/*
 * Builds the report page as one HTML string from the summary's JSON; writing it to disk is left to
 * the caller. Html fills a fixed template with fragments, one each from Targets, Warnings and
 * Runs, plus the figures or the reason they are absent. Values go through Text to become strings
 * and then, where they may hold free text, through Escape. Top-level members of the summary may be
 * absent and then count as empty, but the fields that the fragments read with [] must be present
 * in each entry.
 */
#include "app/balance_page.h"

#include <fmt/format.h>

#include "app/balance_plots.h"

namespace Qor::App {

using nlohmann::json;

namespace {

// A single pass over the input, so the ampersand of an added entity is not escaped again. Double
// quotes are covered because captions also go into a double-quoted attribute; single quotes are
// left alone, so the result does not suit a single-quoted one.
std::string Escape(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

// Strings are taken before dump(), which would put quotes around them. Null gives an empty cell,
// 12.34 gives "12.3", and whole numbers and booleans print as JSON does.
std::string Text(const json& value) {
  if (value.is_null()) return "";
  if (value.is_string()) return value.get<std::string>();
  if (value.is_number_float()) return fmt::format("{:.1f}", value.get<double>());
  return value.dump();
}

const char* WarningTitle(const std::string& kind) {
  if (kind == "margin") return "The hardest stage's margin is flat or rising";
  if (kind == "wall") return "A policy hits a wall";
  if (kind == "no-purchase") return "Won levels without a purchase after them";
  if (kind == "dominant") return "A dominant policy";
  return "Other";
}

std::string Targets(const json& targets) {
  std::string html = "<table>\n<tr><th>target</th><th>figure</th><th>result</th><th>detail</th></tr>\n";
  for (const json& t : targets) {
    const json& pass = t["pass"];
    const char* verdict = pass.is_null() ? "not measured" : pass.get<bool>() ? "pass" : "fail";
    const char* css = pass.is_null() ? "none" : pass.get<bool>() ? "pass" : "fail";
    // An entry without "complete" counts as complete, and the note is left off when there is no
    // verdict to qualify.
    const std::string partial = t.value("complete", true) || pass.is_null() ? "" : " (on part of the range)";
    html += fmt::format("<tr><td>{}</td><td>{} {}</td><td class=\"{}\">{}{}</td><td>{}</td></tr>\n",
                        Escape(Text(t["target"])), Escape(Text(t["figure"])), Escape(Text(t["unit"])), css, verdict,
                        partial, Escape(Text(t["detail"])));
  }
  return html + "</table>\n";
}

std::string Warnings(const json& warnings) {
  if (warnings.empty()) return "<p>None.</p>\n";
  std::string html;
  // Groups the warnings by kind in this fixed order, whatever their order in the summary, and
  // leaves out the heading of a kind without entries. A new kind needs a place here to be shown
  // and a title in WarningTitle.
  for (const char* kind : {"margin", "wall", "no-purchase", "dominant"}) {
    std::string items;
    for (const json& w : warnings)
      if (w.value("kind", "") == kind)
        items += fmt::format("<li>ads {}: {}</li>\n", Escape(Text(w["ads"])), Escape(Text(w["text"])));
    if (!items.empty()) html += fmt::format("<h3>{}</h3>\n<ul class=\"warn\">\n{}</ul>\n", WarningTitle(kind), items);
  }
  return html;
}

std::string Runs(const json& runs) {
  std::string html =
      "<table>\n<tr><th>policy</th><th>ads</th><th>seed</th><th>results</th><th>won</th><th>highest won</th>"
      "<th>wall at</th><th>error</th><th>wall s</th><th>cpu s</th></tr>\n";
  for (const json& r : runs)
    html += fmt::format(
        "<tr><td>{}</td><td>{}</td><td>{}</td><td>{}</td><td>{}</td><td>{}</td><td>{}</td><td>{}</td>"
        "<td>{}</td><td>{}</td></tr>\n",
        Escape(Text(r["policy"])), Escape(Text(r["ads"])), Text(r["seed"]), Text(r["results"]), Text(r["won"]),
        Text(r["highest_won"]), Text(r["wall_level"]), Escape(Text(r["error"])), Text(r["wall_seconds"]),
        Text(r["cpu_seconds"]));
  return html + "</table>\n";
}

}  // namespace

std::string BalancePage::Html(const json& summary, const std::string& plotsMissing) {
  // The figures link to bare file names, so the page has to lie in the same folder as the plots.
  std::string plots;
  if (plotsMissing.empty()) {
    for (const BalancePlots::Plot& plot : BalancePlots::All())
      plots += fmt::format("<figure><img src=\"{}\" alt=\"{}\"><figcaption>{}</figcaption></figure>\n", plot.file,
                           Escape(plot.caption), Escape(plot.caption));
  } else {
    plots = fmt::format("<p class=\"fail\">No plots: {}</p>\n", Escape(plotsMissing));
  }
  const json& run = summary.value("run", json::object());
  // Braces of the style sheet are doubled because fmt reads single ones as placeholders. The
  // arguments follow the placeholders' order, and the fragments go in as they are: their values
  // are already escaped, and escaping them again would show the tags as text.
  return fmt::format(
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>Qor balance report</title>\n"
      "<style>\nbody {{ font-family: sans-serif; margin: 2em; max-width: 1500px; }}\n"
      "table {{ border-collapse: collapse; margin-bottom: 1.5em; }}\n"
      "td, th {{ border: 1px solid #bbb; padding: 0.25em 0.6em; text-align: left; vertical-align: top; }}\n"
      ".pass {{ background: #d7f5d7; }} .fail {{ background: #f8d4d0; }} .none {{ background: #eee; }}\n"
      "ul.warn li {{ margin-bottom: 0.3em; }}\nfigure {{ margin: 1em 0; }} img {{ max-width: 100%; }}\n</style>\n"
      "</head>\n<body>\n<h1>Qor balance report</h1>\n"
      "<p><code>{}</code></p>\n<p>{} results per run, {} seeds, ads {}; {} runs in {:.1f} s of wall time "
      "with {} jobs ({:.1f} core-minutes).</p>\n"
      "<h2>Targets (ads off)</h2>\n{}<h2>Warnings</h2>\n{}<h2>Plots</h2>\n{}<h2>Runs</h2>\n{}</body>\n</html>\n",
      Escape(run.value("command", std::string())), run.value("levels", 0), run.value("seeds", 0),
      Escape(run.value("ads", std::string())), summary.value("runs", json::array()).size(),
      run.value("wall_seconds", 0.0), run.value("jobs", 0), run.value("core_minutes", 0.0),
      Targets(summary.value("targets", json::array())), Warnings(summary.value("warnings", json::array())), plots,
      Runs(summary.value("runs", json::array())));
}

}  // namespace Qor::App
