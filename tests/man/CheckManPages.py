#!/usr/bin/env python3
"""Keeps the man pages in step with the programs.

  CheckManPages.py help PROGRAM PAGE
      every command, positional and option that `PROGRAM [command...] --help` lists has its
      place in PAGE: the program's options under OPTIONS, each command (nested ones too) a
      section `.SS "PROGRAM command ..."` naming its positionals and options; an option the
      page describes (a .TP entry) that --help no longer lists is reported too, and so is a
      .TH line without the version of `PROGRAM --version`
  CheckManPages.py render PAGE...
      `man -l` renders each page without a warning

Exits 1 with one line per gap, naming the page, the command and the option.
"""
import os
import re
import subprocess
import sys

# The programs run without a display: --help must never need a window.
ENVIRONMENT = {k: v for k, v in os.environ.items()
               if k not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM")}


def run_help(program, words, flag="--help"):
    command = [program, *words, flag]
    result = subprocess.run(command, capture_output=True, text=True, env=ENVIRONMENT,
                            timeout=60)
    if result.returncode != 0:
        sys.exit(f"`{' '.join(command)}` exited {result.returncode}: {result.stderr.strip()}")
    return result.stdout


def parse_help(text):
    """The entries of each section of a help text ("Options", "Positionals", "Subcommands")."""
    sections = {}
    current = None
    for line in text.splitlines():
        heading = re.match(r"^(\w+):\s*$", line)
        if heading:
            current = sections.setdefault(heading.group(1), [])
            continue
        entry = re.match(r"^  (-[^\s,]+(?:, -[^\s,]+)*|\S+)", line)
        if entry and current is not None:
            current.append(entry.group(1))
    options = []
    for entry in sections.get("Options", []):
        # "--kind", "--ktr, --tga", "-q, --quiet": the names before any default.
        options += [name.strip() for name in re.sub(r"[{:=].*", "", entry).split(",")
                    if name.strip()]
    return options, sections.get("Positionals", []), sections.get("Subcommands", [])


def plain(line):
    """A roff line as text: no font changes or macro name, '\\-' as '-', no quotes."""
    line = re.sub(r"\\f(\[[^]]*\]|.)", "", line)
    line = line.replace("\\-", "-").replace('"', " ")
    line = re.sub(r"\\\(..", " ", line)
    return re.sub(r"^\.\w+\s*", "", line) if line.startswith(".") else line


def read_page(path):
    """The page's sections by heading (.SH and .SS): their text and their .TP tag lines."""
    sections = {}
    current = sections.setdefault("", {"text": "", "tags": []})
    tag_next = False
    with open(path, encoding="utf-8") as page:
        for line in page.read().splitlines():
            if line.startswith((".SH", ".SS")):
                heading = " ".join(plain(line).split())
                current = sections.setdefault(heading, {"text": "", "tags": []})
                tag_next = False
                continue
            if line.startswith(".TP"):
                tag_next = True
                continue
            if tag_next:
                current["tags"].append(plain(line))
                tag_next = False
            current["text"] += plain(line) + "\n"
    return sections


def names(text, name):
    return re.search(r"(?<![\w-])" + re.escape(name) + r"(?![\w-])", text) is not None


def documented_options(tags):
    return {m for tag in tags for m in re.findall(r"(?<![\w-])--?[A-Za-z0-9][\w-]*", tag)}


def check_help(program, page_path):
    program_name = os.path.basename(program)
    page = read_page(page_path)
    gaps = []

    version = run_help(program, [], "--version").split()[-1]
    with open(page_path, encoding="utf-8") as text:
        title = next((line for line in text if line.startswith(".TH")), "")
    if not names(title, version):
        gaps.append(f"{page_path}: the .TH line does not name the version {version} of "
                    f"`{program_name} --version`: {title.strip()}")

    options, positionals, commands = parse_help(run_help(program, []))
    top = page.get("OPTIONS")
    if top is None:
        gaps.append(f"{page_path}: no OPTIONS section for the options of `{program_name} --help`")
    else:
        for option in options:
            if not names(top["text"], option):
                gaps.append(f"{page_path}: the option {option} of `{program_name}` is missing "
                            f"from the section OPTIONS")
    synopsis = page.get("SYNOPSIS", {"text": ""})["text"]
    for positional in positionals:
        if not names(synopsis, positional):
            gaps.append(f"{page_path}: the argument '{positional}' of `{program_name}` is "
                        f"missing from the SYNOPSIS")

    listed = set()
    pending = [[command] for command in commands]
    while pending:
        words = pending.pop(0)
        invocation = " ".join([program_name, *words])
        listed.add(invocation)
        options, positionals, subcommands = parse_help(run_help(program, words))
        pending += [words + [sub] for sub in subcommands]
        heading = next((h for h in page if h == invocation or h.startswith(invocation + " ")),
                       None)
        if heading is None:
            gaps.append(f"{page_path}: no section for the command `{invocation}` (a heading "
                        f'.SS "{invocation} ..." naming its arguments and options)')
            continue
        section = page[heading]
        text = heading + "\n" + section["text"]
        for positional in positionals:
            if not names(text, positional):
                gaps.append(f"{page_path}: the argument '{positional}' of `{invocation}` is "
                            f'missing from the section "{heading}"')
        for option in options:
            if option not in ("-h", "--help") and not names(text, option):
                gaps.append(f"{page_path}: the option {option} of `{invocation}` is missing "
                            f'from the section "{heading}"')
        for option in sorted(documented_options(section["tags"]) - set(options)):
            gaps.append(f'{page_path}: the section "{heading}" describes {option}, which '
                        f"`{invocation} --help` does not list")
    for heading in page:
        words = heading.split()
        if len(words) > 1 and words[0] == program_name and not any(
                heading == cmd or heading.startswith(cmd + " ") for cmd in listed):
            gaps.append(f'{page_path}: the section "{heading}" names a command that '
                        f"`{program_name} --help` does not list")
    return gaps


def check_render(pages):
    gaps = []
    for path in pages:
        result = subprocess.run(["man", "--warnings", "-l", path], capture_output=True,
                                text=True, env=dict(ENVIRONMENT, MANWIDTH="80"), timeout=60)
        if result.returncode != 0 or result.stderr.strip() or not result.stdout.strip():
            gaps.append(f"{path}: `man -l` exited {result.returncode}: "
                        f"{result.stderr.strip() or 'no output'}")
    return gaps


def main(argv):
    if len(argv) == 4 and argv[1] == "help":
        gaps = check_help(argv[2], argv[3])
    elif len(argv) >= 3 and argv[1] == "render":
        gaps = check_render(argv[2:])
    else:
        sys.exit(__doc__)
    for gap in gaps:
        print(gap)
    return 1 if gaps else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
