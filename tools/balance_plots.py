#!/usr/bin/env python3
"""Draws the balance report's plots from DIR/levels.csv and DIR/summary.json into DIR.

Usage: balance_plots.py DIR

Writes army.png, coins.png, attempts.png, margin.png and time.png and prints each file's name.
The campaign's own player (the `cheapest` policy) is drawn where one player is shown; values of
several seeds are their median per level.
"""

import csv
import json
import os
import statistics
import sys

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402  (the backend is chosen first)
import matplotlib.ticker  # noqa: E402

AUTOPLAYER = "cheapest"
INTEGER_COLUMNS = {
    "seed", "level", "catalogue_level", "attempts", "battles", "stages", "kills", "coins_win", "coins_kills",
    "coins_defeats", "coins_out", "coins_held", "next_price", "purchases", "first_trip_purchases", "videos",
    "interstitials", "warriors", "archers", "warrior_level", "archer_level", "enemy_level", "boss", "worst_stage",
    "tutorial_archer",
}
FLOAT_COLUMNS = {"worst_alive", "fight_seconds", "wait_seconds"}


def read_rows(path):
    rows = []
    with open(path, newline="") as f:
        for raw in csv.DictReader(f):
            row = {}
            for key, value in raw.items():
                if value == "":
                    row[key] = None
                elif key in INTEGER_COLUMNS:
                    row[key] = int(value)
                elif key in FLOAT_COLUMNS:
                    row[key] = float(value)
                else:
                    row[key] = value
            rows.append(row)
    return rows


def per_level(rows, column, combine=statistics.median):
    """Level -> the combined value of `column` over the rows (seeds) of that level."""
    values = {}
    for row in rows:
        if row[column] is not None:
            values.setdefault(row["level"], []).append(row[column])
    levels = sorted(values)
    return levels, [combine(values[level]) for level in levels]


def ads_settings(rows):
    return [ads for ads in ("off", "on") if any(r["ads"] == ads for r in rows)]


def panels(count, title):
    fig, axes = plt.subplots(1, count, figsize=(7 * count, 4.5), squeeze=False)
    fig.suptitle(title)
    return fig, axes[0]


def save(fig, directory, name):
    fig.tight_layout()
    path = os.path.join(directory, name)
    fig.savefig(path, dpi=90)
    plt.close(fig)
    print(path)


def autoplayer_panels(rows, title):
    settings = [ads for ads in ads_settings(rows) if any(r["policy"] == AUTOPLAYER and r["ads"] == ads for r in rows)]
    if not settings:
        settings = ads_settings(rows)[:1]
    fig, axes = panels(len(settings), title)
    for ads, ax in zip(settings, axes):
        ax.set_title(f"{AUTOPLAYER}, ads {ads}")
        ax.set_xlabel("level")
        ax.grid(alpha=0.3)
        yield fig, ax, [r for r in rows if r["policy"] == AUTOPLAYER and r["ads"] == ads]


def plot_army(rows, directory):
    fig = None
    for fig, ax, mine in autoplayer_panels(rows, "Army and upgrades against the enemy level"):
        for column, label in (("warriors", "warriors"), ("archers", "archers"), ("warrior_level", "warrior upgrade level"),
                              ("archer_level", "archer upgrade level"), ("enemy_level", "enemy level")):
            levels, values = per_level(mine, column)
            ax.plot(levels, values, label=label, linestyle="--" if column == "enemy_level" else "-")
        ax.set_ylabel("units / level")
        ax.legend(fontsize="small")
    save(fig, directory, "army.png")


def plot_coins(rows, directory):
    fig = None
    for fig, ax, mine in autoplayer_panels(rows, "Coins held at the end of a level against the next price"):
        for column, label in (("coins_held", "coins held"), ("next_price", "cheapest next price")):
            levels, values = per_level(mine, column)
            ax.plot(levels, values, label=label)
        # Spending shows where it happened: a level without any leaves a gap.
        levels, values = per_level(mine, "coins_out")
        spent = [(level, value) for level, value in zip(levels, values) if value > 0]
        if spent:
            ax.plot(*zip(*spent), ".", label="coins spent in the level")
        ax.set_yscale("log")
        ax.set_ylabel("coins")
        ax.legend(fontsize="small")
    save(fig, directory, "coins.png")


def plot_attempts(rows, directory):
    settings = ads_settings(rows)
    fig, axes = panels(len(settings), "Attempts per level (mean over seeds; x: a wall)")
    for ads, ax in zip(settings, axes):
        policies = list(dict.fromkeys(r["policy"] for r in rows if r["ads"] == ads))
        for policy in policies:
            mine = [r for r in rows if r["policy"] == policy and r["ads"] == ads]
            levels, values = per_level(mine, "attempts", statistics.mean)
            line, = ax.plot(levels, values, label=policy)
            walls = [r for r in mine if r["result"] == "wall"]
            ax.plot([r["level"] for r in walls], [r["attempts"] for r in walls], "x", color=line.get_color(), markersize=9)
        ax.set_title(f"ads {ads}")
        ax.set_xlabel("level")
        ax.set_ylabel("attempts")
        ax.set_yscale("log")
        ax.yaxis.set_major_formatter(matplotlib.ticker.ScalarFormatter())
        ax.yaxis.set_minor_formatter(matplotlib.ticker.NullFormatter())
        ax.set_yticks([1, 2, 3, 5, 10, 20, 30])
        ax.grid(alpha=0.3)
        ax.legend(fontsize="small", ncol=2)
    save(fig, directory, "attempts.png")


def plot_margin(summary, directory):
    curves = summary.get("margins", {}).get(AUTOPLAYER, {})
    settings = [ads for ads in ("off", "on") if ads in curves] or ["off"]
    fig, axes = panels(len(settings), "The hardest stage's margin: share of the army alive after the worst stage")
    for ads, ax in zip(settings, axes):
        curve = curves.get(ads, [])
        plain = [(p["level"], p["margin"]) for p in curve if p["margin"] is not None]
        boss = [(p["level"], p["boss_margin"]) for p in curve if p["boss_margin"] is not None]
        smooth = [(p["level"], p["smoothed"]) for p in curve if p["smoothed"] is not None]
        if plain:
            ax.plot(*zip(*plain), "o", markersize=3, label="level (median over seeds)")
        if boss:
            ax.plot(*zip(*boss), "v", color="crimson", markersize=5, label="boss level")
        if smooth:
            ax.plot(*zip(*smooth), "-", color="black", label="mean of 5 levels, bosses left out")
        ax.set_title(f"{AUTOPLAYER}, ads {ads}")
        ax.set_xlabel("level")
        ax.set_ylabel("army alive (%)")
        ax.set_ylim(0, 105)
        ax.grid(alpha=0.3)
        ax.legend(fontsize="small")
    save(fig, directory, "margin.png")


def plot_time(rows, directory):
    fig = None
    for fig, ax, mine in autoplayer_panels(rows, "Game time per level (median over seeds)"):
        levels, fight = per_level(mine, "fight_seconds")
        _, wait = per_level(mine, "wait_seconds")
        ax.stackplot(levels, fight, wait, labels=["fighting", "waiting (menus, walks, panels)"], alpha=0.8)
        ax.set_ylabel("seconds")
        ax.legend(fontsize="small", loc="upper left")
    save(fig, directory, "time.png")


def main():
    if len(sys.argv) != 2:
        print(__doc__.strip().splitlines()[2], file=sys.stderr)
        return 2
    directory = sys.argv[1]
    rows = read_rows(os.path.join(directory, "levels.csv"))
    with open(os.path.join(directory, "summary.json")) as f:
        summary = json.load(f)
    if not rows:
        print("balance_plots: levels.csv holds no rows", file=sys.stderr)
        return 1
    plot_army(rows, directory)
    plot_coins(rows, directory)
    plot_attempts(rows, directory)
    plot_margin(summary, directory)
    plot_time(rows, directory)
    return 0


if __name__ == "__main__":
    sys.exit(main())
