"""The page of figures, docs/performance.md, as "## " sections, so that each
benchmark script writes its own and leaves the others as they are."""


def split_sections(lines):
    """The lines before the first "## " heading, and each "## " section,
    its heading first."""
    head, parts = [], []
    for line in lines:
        if line.startswith("## "):
            parts.append([line])
        elif parts:
            parts[-1].append(line)
        else:
            head.append(line)
    return head, parts


def without_blank_end(lines):
    end = len(lines)
    while end > 0 and not lines[end - 1]:
        end -= 1
    return lines[:end]


def put_sections(page, sections):
    """The page's lines with each section in place of the one of the same
    heading, or else before "## Machine", or else at the end."""
    head, parts = split_sections(page)
    for section in sections:
        titles = [part[0] for part in parts]
        if section[0] in titles:
            parts[titles.index(section[0])] = section
        else:
            parts.insert(titles.index("## Machine") if "## Machine" in titles else len(parts), section)
    return head + [line for part in parts for line in without_blank_end(part) + [""]]


def read_page(path):
    with open(path, encoding="utf-8") as f:
        return f.read().splitlines()


def write_page(path, lines):
    with open(path, "w", encoding="utf-8") as f:
        f.write("\n".join(without_blank_end(lines)) + "\n")
