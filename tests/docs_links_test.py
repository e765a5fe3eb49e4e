#!/usr/bin/python3
"""Every link in the project's Markdown files resolves: a link to a file
names one that git tracks, and a link to a heading (file.md#heading, or
#heading within the file) names a heading of that file, as GitHub makes
their anchors. Links to other sites are not fetched (the tests run
offline); their form alone is checked.

Usage: docs_links_test.py REPOSITORY"""
import os
import re
import subprocess
import sys

LINK = re.compile(r"(?<!\\)\[(?:[^\]\\]|\\.)*\]\(([^)\s]+)(?:\s+\"[^\"]*\")?\)")
HEADING = re.compile(r"^(#{1,6})\s+(.*?)\s*#*\s*$")
FENCE = re.compile(r"^\s*(```|~~~)")
SITE = re.compile(r"^[a-z][a-z0-9+.-]*:")


def anchor(heading):
    """GitHub's anchor for a heading: lower case, code marks and punctuation
    gone, spaces as hyphens."""
    text = re.sub(r"\[([^\]]*)\]\([^)]*\)", r"\1", heading).strip().lower()
    text = re.sub(r"[^\w\- ]", "", text)
    return text.replace(" ", "-")


def prose_lines(path):
    """The file's lines outside fenced code, with their numbers."""
    inside = False
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            if FENCE.match(line):
                inside = not inside
            elif not inside:
                yield number, line


def anchors_of(path, cache={}):
    if path not in cache:
        seen, found = {}, set()
        for _, line in prose_lines(path):
            heading = HEADING.match(line)
            if heading:
                name = anchor(heading.group(2))
                count = seen.get(name, 0)
                seen[name] = count + 1
                found.add(name if count == 0 else "%s-%d" % (name, count))
        cache[path] = found
    return cache[path]


def main():
    root = sys.argv[1]
    tracked = set(subprocess.run(["git", "-C", root, "ls-files", "-z"], check=True, capture_output=True,
                                 text=True).stdout.split("\0"))
    folders = {os.path.dirname(name) for name in tracked}
    while "" not in folders and folders:
        folders |= {os.path.dirname(folder) for folder in folders}
    broken, checked = [], 0
    for document in sorted(name for name in tracked if name.endswith(".md")):
        for number, line in prose_lines(os.path.join(root, document)):
            for target in LINK.findall(line):
                checked += 1
                where = "%s:%d: %s" % (document, number, target)
                if SITE.match(target):
                    if not target.startswith(("https://", "http://", "mailto:")):
                        broken.append(where + " (not a web address)")
                    continue
                path, _, heading = target.partition("#")
                linked = os.path.normpath(os.path.join(os.path.dirname(document), path)) if path else document
                if linked not in tracked and linked.rstrip("/") not in folders:
                    broken.append(where + " (no such file in the repository)")
                elif heading and linked.endswith(".md") and heading not in anchors_of(os.path.join(root, linked)):
                    broken.append(where + " (no such heading in %s)" % linked)
    for link in broken:
        print("docs_links_test: broken link: " + link, file=sys.stderr)
    print("docs_links_test: %d links checked, %d broken" % (checked, len(broken)))
    return 1 if broken else 0


if __name__ == "__main__":
    sys.exit(main())
