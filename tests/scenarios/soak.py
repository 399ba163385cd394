#!/usr/bin/env python3
"""Writes a script of random key events for a soak of kelva resident in wp
and at the command prompt: the four hotkeys, the spell-check key, hotkeys
while a pop-up is up, the keys the pop-ups take, function and cursor keys,
Ctrl-Break and typed Portuguese text, with random pauses between them.

    soak.py SEED COUNT OUT.lxs

The same seed always gives the same script, so a failing seed can be run
again as it was."""
import random
import sys

# Words only: the prompt runs whatever is typed before Enter, and none of
# these names a command or a program.
WORDS = ["casa", "mesa", "não", "ação", "coração", "amanhã", "grande", "cão", "livro", "água",
         "olá", "opção", "Casa", "MESA", "nao", "acção", "palavra", "fazê-lo", "João", "é"]
POPUP_KEYS = ["esc", "enter", "space", "up", "down", "pgup", "pgdn", "left", "right", "backspace",
              "f1", "f2", "f3", "f4", "f5", "f10", "1", "2", "3", "4", "5", "7", "y", "n", "tab"]
EDIT_KEYS = ["left", "right", "up", "down", "home", "end", "pgup", "pgdn", "delete", "backspace",
             "enter", "space", "f2", "f5", "f6", "f7", "f8", "f9", "f11", "f12", "insert"]


def hotkey(rng):
    """One of kelva's default hotkeys as a user presses it."""
    kind = rng.choices(["translate", "setup", "accent", "remove"], weights=[50, 20, 30, 0.3])[0]
    if kind == "translate":
        return ["down lctrl", "down lshift", f"ticks {rng.randint(1, 3)}", "up lshift", "up lctrl"]
    if kind == "setup":
        return ["down alt", "down rshift", f"ticks {rng.randint(1, 3)}", "up rshift", "up alt"]
    if kind == "accent":
        taps = rng.randint(1, 4)
        return ["down alt"] + ["key c"] * taps + ["up alt"]
    return ["key ctrl+alt+e"]


def event(rng):
    choice = rng.choices(["hotkey", "popup", "edit", "text", "break", "escape", "reopen", "wait"],
                         weights=[12, 30, 20, 25, 2, 1, 1, 8])[0]
    if choice == "hotkey":
        return hotkey(rng)
    if choice == "popup":
        return ["key " + rng.choice(POPUP_KEYS)]
    if choice == "edit":
        return ["key " + rng.choice(EDIT_KEYS)]
    if choice == "text":
        return ["type " + rng.choice(WORDS) + rng.choice([" ", ". ", ", ", ""])]
    if choice == "break":
        return ["key ctrl+scrolllock"]
    if choice == "reopen":
        # back from the prompt into the letter (in wp this is only text)
        return ["type wp c:\\textos\\carta.txt", "key enter"]
    if choice == "escape":
        # wp asks before it leaves; the answer decides whether the prompt comes
        return ["key esc", "key " + rng.choice(["n", "y", "esc"])]
    return [f"ticks {rng.randint(1, 40)}"]


def main():
    seed, count, out = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3]
    rng = random.Random(seed)
    lines = [f"# soak, seed {seed}: {count} random key events", "settle"]
    events = 0
    while events < count:
        step = event(rng)
        lines += step
        events += sum(1 for line in step if not line.startswith("ticks"))
    lines += ["settle", "ticks 400", "settle"]
    with open(out, "w", encoding="utf-8") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
