#!/usr/bin/env python3
"""Writes the level catalogue (data/levels.json) from a few curves.

Usage: make_levels.py [--out FILE] [--levels N]

The looks are kept as the current file has them; the levels are made anew:
- the first eleven levels are written out by hand: the tutorial's level, then levels that two
  warriors win only with upgrades, a few more on each level;
- from there on the group sizes and the rewards follow curves, and the enemy level runs straight
  between measured points: the enemies grow a little faster than the coins a level pays can
  buy, so that each stretch of ten levels is a little harder than the one before;
- a boss stands on the final stage of seven levels in a hundred, with a bigger final group early
  and stronger enemies late, so that a boss level is an event;
- a defeat pays enough of a win that a player who keeps losing can still buy something.

`qor balance` measures what these curves make (README, "Balance").
"""

import argparse
import json
import math
import os

HERE = os.path.dirname(os.path.abspath(__file__))
DEFAULT_OUT = os.path.join(HERE, "..", "data", "levels.json")

# The ordinary stages' and the final stage's spawn points (the looks hold this many).
MAX_GROUP = 40
MAX_FINAL_GROUP = 46

# Levels written out by hand: ordinary stages, final group, boss, enemy level, win reward.
# Level 1 is the tutorial's: its first stage pays for the archer the tutorial asks for.
HAND_LEVELS = [
    ([[2, 0]], [3, 0], False, 0, 40),
    ([[3, 0]], [4, 1], False, 0, 55),
    ([[3, 1]], [5, 2], False, 1, 75),
    # From here on two warriors need upgrades, a few more on each level.
    ([[4, 2]], [6, 2], False, 2, 95),
    ([[4, 2]], [6, 3], False, 3, 105),
    ([[5, 2]], [7, 3], False, 4, 116),
    ([[5, 2], [6, 3]], [7, 3], False, 5, 128),
    ([[5, 2], [6, 3]], [7, 3], False, 6, 141),
    ([[5, 2], [6, 3]], [7, 3], False, 6, 156),
    ([[5, 2], [6, 3]], [7, 3], False, 6, 172),
    ([[5, 2], [6, 3]], [8, 3], False, 7, 190),
]

BOSS_LEVELS = [12, 26, 38, 51, 66, 82, 99, 117]

# Late, a boss of its own is little against a full army: its level's enemies are this many levels
# stronger than the curve. Measured: at level 82 fewer make the boss no harder than its
# neighbours, more make it a wall.
BOSS_EXTRA_ENEMY_LEVELS = {66: 2, 82: 6, 99: 6, 117: 8}


def stage_count(level):
    """Ordinary stages: one at first, up to four."""
    if level < 6:
        return 1
    if level < 14:
        return 2
    if level < 30:
        return 3
    return 4


def group_size(level):
    """Enemies of the final stage of a plain level: grows quickly, then slowly, up to the points."""
    return min(MAX_FINAL_GROUP - 4, round(10 + 32 * (1 - math.exp(-(level - 4) / 24.0))))


# The enemy level (added to every enemy's health and damage) through these levels, straight
# between them: measured with `qor balance` so that the hardest stage's margin falls steadily.
# Once the army is full (near level 75) only the upgrades make it stronger, and the enemies grow
# more slowly. Around levels 20 to 25 an army of archers alone (and their bow) is at its
# weakest against the enemies' rise, so the curve bends there to let it reach the next boss.
# From 55 to 68 the last unit cards fill the army and the enemies nearly hold, or the margin
# dips there and rises again once only the upgrades are left.
ENEMY_LEVEL_KNOTS = [
    (5, 5), (10, 11), (15, 17), (20, 20), (25, 24), (30, 31), (35, 33),
    (40, 38), (45, 40), (50, 44), (55, 55), (60, 55), (65, 57), (68, 58), (70, 64),
    (75, 74), (80, 81), (85, 87), (90, 89), (93, 89), (95, 91), (100, 97), (120, 112),
]


def enemy_level(level):
    for (l0, e0), (l1, e1) in zip(ENEMY_LEVEL_KNOTS, ENEMY_LEVEL_KNOTS[1:]):
        if level <= l1:
            return round(e0 + (e1 - e0) * (level - l0) / (l1 - l0))
    return ENEMY_LEVEL_KNOTS[-1][1]


def win_reward(level):
    """Coins for a victory: grows geometrically, like the prices."""
    return round(95 * 1.105 ** (level - 4))


def archer_share(level):
    return min(0.45, 0.25 + 0.004 * level)


def split(total, share):
    archers = round(total * share)
    return [total - archers, archers]


def made_level(level):
    final = group_size(level)
    boss = level in BOSS_LEVELS
    stages = []
    n = stage_count(level)
    for i in range(n):
        # The stages grow towards the final one.
        size = max(2, min(MAX_GROUP, round(final * (0.6 + 0.3 * i / max(1, n - 1)))))
        stages.append(split(size, archer_share(level)))
    if boss:
        # The boss grows with the levels won by itself: early bosses come with a bigger final
        # group, late ones with a smaller one. The first one meets an army of one kind of about a
        # dozen units, archers alone among them: a bigger group than the plain levels' walls it.
        share = 0.9 if level == BOSS_LEVELS[0] else max(0.9, 1.15 - level / 320.0)
        final = min(MAX_FINAL_GROUP, round(final * share))
    enemies = enemy_level(level) + BOSS_EXTRA_ENEMY_LEVELS.get(level, 0)
    return stages, split(final, archer_share(level)), boss, enemies, win_reward(level)


def entry(level, stages, final, boss, level_of_enemies, reward):
    return {
        "stages": stages,
        "final": final,
        "boss": "warlord" if boss else None,
        "enemyLevel": level_of_enemies,
        "rewardWin": reward,
        "rewardLose": max(1, round(reward * lose_share(level))),
    }


def lose_share(level):
    """A defeat pays 40% of a win at first, where a player of one card grinds past the levels that
    stop it, and 20% from level 40 on, where a defeat's coins would buy the next attempt's win."""
    return 0.4 - 0.2 * min(1.0, max(0.0, (level - 20) / 20.0))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--out", default=DEFAULT_OUT)
    parser.add_argument("--levels", type=int, default=120)
    args = parser.parse_args()

    with open(DEFAULT_OUT) as f:
        looks = json.load(f)["looks"]
    levels = [entry(i + 1, *row) for i, row in enumerate(HAND_LEVELS)]
    for level in range(len(HAND_LEVELS) + 1, args.levels + 1):
        levels.append(entry(level, *made_level(level)))

    lines = ["{", ' "looks": [']
    lines.append(",\n".join("  " + json.dumps(look) for look in looks))
    lines.append(" ],")
    lines.append(' "levels": [')
    lines.append(",\n".join("  " + json.dumps(level) for level in levels))
    lines.append(" ]")
    lines.append("}")
    with open(args.out, "w") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
