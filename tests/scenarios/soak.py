#!/usr/bin/env python3
"""Writes a script of random key events for a soak of kelva resident in wp
and at the command prompt: the four hotkeys, the spell-check key, hotkeys
while a pop-up is up, the keys the pop-ups take, function and cursor keys,
Ctrl-Break and typed Portuguese text, with random pauses between them; and
whole dictionary edits through the word list (a word changed into one
already present, with the same record and with another, deleted, added),
control keys typed into the fields, and Ctrl held across typing.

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
# Tab, Ctrl with a letter, Ctrl+C (a break at the prompt) and the other
# keys that give control characters, for every field.
CONTROL_KEYS = ["tab", "ctrl+a", "ctrl+c", "ctrl+h", "ctrl+i", "ctrl+z", "ctrl+enter", "ctrl+backspace", "ctrl+2",
                "ctrl+6"]
# Words of the dictionary changed into others: a form into its base word
# or into another form (the same record, the empty one for the first two),
# and into words with records of their own.
SAME_RECORD = [("varandas", "estava"), ("varanda", "estavam"), ("casas", "casa"), ("mesas", "mesa"),
               ("livros", "livro"), ("falavam", "falava"), ("cães", "cão")]
OWN_RECORD = [("casa", "mesa"), ("livro", "água"), ("grande", "palavra"), ("estava", "coração")]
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


def translate(rng):
    return ["down lctrl", "down lshift", f"ticks {rng.randint(1, 3)}", "up lshift", "up lctrl",
            f"ticks {rng.randint(2, 6)}"]


def field(rng, text):
    """What a user types into a field: the text, control keys mixed in."""
    keys = [rng.choice(CONTROL_KEYS) for _ in range(rng.randint(0, 2))]
    lines = ["key " + k for k in keys]
    if text:
        cut = rng.randint(0, len(text))
        lines = (["type " + text[:cut]] if text[:cut] else []) + lines + (["type " + text[cut:]] if text[cut:] else [])
    return lines


def dictionary_edit(rng):
    """A whole edit through the word list of the pop-up over a typed word."""
    kind = rng.choices(["same", "own", "delete", "add"], weights=[4, 2, 1, 2])[0]
    if kind in ("same", "own"):
        source, target = rng.choice(SAME_RECORD if kind == "same" else OWN_RECORD)
        if rng.random() < 0.3:
            source, target = target, source
        lines = [f"type  {source}"] + translate(rng) + ["key down"] * rng.choice([0, 0, 1]) + ["key f4", "key y"]
        lines += field(rng, target) + ["key " + rng.choice(["enter", "enter", "esc"])]
    elif kind == "delete":
        lines = [f"type  {rng.choice(SAME_RECORD)[0]}"] + translate(rng) + ["key f5", "key " + rng.choice(["y", "n"])]
    else:
        word = rng.choice(["", "palavrinhax", "casax", "zzz"])
        lines = ["key space"] + ([f"type {word}"] if word else []) + translate(rng)
        if not word:
            lines += field(rng, rng.choice(["", "novax"])) + ["key enter"]
        lines += ["key f3", "key y"] + field(rng, rng.choice(["", "1", "2"])) + ["key enter"]
        lines += field(rng, "newword") + ["key enter"] + field(rng, "") + ["key " + rng.choice(["enter", "esc"])]
    return lines + ["ticks 3", "key esc"]


def event(rng):
    choice = rng.choices(["hotkey", "popup", "edit", "text", "break", "escape", "reopen", "wait", "dictionary",
                          "control", "ctrl-typing", "restart"],
                         weights=[12, 30, 20, 25, 2, 1, 1, 8, 3, 3, 2, 1])[0]
    if choice == "restart":
        # kelva started again at the prompt (refused while resident, back
        # after a removal), then the letter (in wp this is only text)
        return ["type c:\\kelva\\kelva c:\\kelva", "key enter", "ticks 5", "type wp c:\\textos\\carta.txt", "key enter"]
    if choice == "dictionary":
        return dictionary_edit(rng)
    if choice == "control":
        return ["key " + rng.choice(CONTROL_KEYS)]
    if choice == "ctrl-typing":
        # Ctrl held while a word is typed: Shift for a capital makes it the
        # translation hotkey half way through.
        side = rng.choice(["lctrl", "rctrl"])
        return [f"down {side}", "type " + rng.choice(WORDS), f"up {side}"]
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
