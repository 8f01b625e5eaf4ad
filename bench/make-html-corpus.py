#!/usr/bin/python3
"""make-html-corpus.py [MB] > page.html -- writes a large HTML page of the browser's own era.

The page is about MB megabytes (default 8) of what pages of that time were made of: a title,
headings of every level, paragraphs of running text with bold, italic, fixed-width and
emphasised words, links (absolute, relative and to named places), named anchors, bulleted and
numbered lists, glossaries, preformatted blocks with tabs, block quotes, addresses, rules,
images with ALT texts, and the entities of the time (named and numeric). The same size always
gives the same bytes, so runs can be compared.
"""
import random
import sys

WORDS = ("the world wide web is a wide area hypermedia information retrieval initiative aiming "
         "to give universal access to a large universe of documents browser server client "
         "protocol document address anchor link page text format markup element attribute "
         "entity reference style sheet window network gateway relay proxy cache history "
         "hotlist search index query gopher news mail transfer file directory listing image "
         "bitmap picture colour font paragraph heading list item glossary term definition "
         "preformatted block quote address rule table of contents chapter section").split()
ENTITIES = ("&amp;", "&lt;", "&gt;", "&quot;", "&eacute;", "&egrave;", "&uuml;", "&ouml;",
            "&szlig;", "&ccedil;", "&Aring;", "&#169;", "&#174;", "&#233;")


def words(rng, n):
    out = []
    for i in range(n):
        w = rng.choice(WORDS)
        r = rng.random()
        if r < 0.03:
            w = "<B>%s</B>" % w
        elif r < 0.05:
            w = "<I>%s</I>" % w
        elif r < 0.06:
            w = "<TT>%s</TT>" % w
        elif r < 0.07:
            w = "<EM>%s</EM>" % w
        elif r < 0.10:
            w = '<A HREF="%s">%s</A>' % (rng.choice((
                "http://info.example.org/hypertext/WWW/%s.html" % w,
                "../docs/%s.html" % w,
                "#section%d" % rng.randrange(1000),
                "gopher://gopher.example.edu/11/%s" % w,
                "ftp://ftp.example.net/pub/%s.txt" % w)), w)
        elif r < 0.12:
            w = rng.choice(ENTITIES) + w
        out.append(w)
        if i % 13 == 12:
            out.append("\n")
    return " ".join(out)


def section(rng, number):
    parts = ['<H%d><A NAME="section%d">Section %d: %s</A></H%d>\n' % (
        1 + number % 6, number, number, words(rng, 4), 1 + number % 6)]
    for _ in range(rng.randrange(2, 6)):
        parts.append("<P>%s\n" % words(rng, rng.randrange(40, 160)))
    kind = rng.randrange(7)
    if kind == 0:
        parts.append("<UL>\n%s</UL>\n" % "".join(
            "<LI>%s\n" % words(rng, rng.randrange(5, 25)) for _ in range(rng.randrange(3, 10))))
    elif kind == 1:
        parts.append("<OL>\n%s</OL>\n" % "".join(
            "<LI>%s\n" % words(rng, rng.randrange(5, 25)) for _ in range(rng.randrange(3, 10))))
    elif kind == 2:
        parts.append("<DL>\n%s</DL>\n" % "".join(
            "<DT>%s\n<DD>%s\n" % (words(rng, 2), words(rng, rng.randrange(10, 40)))
            for _ in range(rng.randrange(2, 8))))
    elif kind == 3:
        lines = []
        for i in range(rng.randrange(5, 25)):
            lines.append("    %s\t%d\t%s &lt;%s&gt;" % (rng.choice(WORDS), i, rng.choice(WORDS), rng.choice(WORDS)))
        parts.append("<PRE>\n%s\n</PRE>\n" % "\n".join(lines))
    elif kind == 4:
        parts.append("<BLOCKQUOTE>%s</BLOCKQUOTE>\n" % words(rng, rng.randrange(20, 60)))
    elif kind == 5:
        parts.append('<P><IMG SRC="icons/%s.gif" ALT="[%s]"> %s\n' % (
            rng.choice(WORDS), rng.choice(WORDS), words(rng, 20)))
    else:
        parts.append("<HR>\n<ADDRESS>%s</ADDRESS>\n" % words(rng, 8))
    return "".join(parts)


def main():
    mb = float(sys.argv[1]) if len(sys.argv) > 1 else 8.0
    target = int(mb * 1024 * 1024)
    rng = random.Random(1994)
    out = sys.stdout
    head = ("<HTML>\n<HEAD>\n<TITLE>The World Wide Web: a large page</TITLE>\n</HEAD>\n<BODY>\n"
            "<H1>A large page</H1>\n")
    tail = "<HR>\n<ADDRESS>The benchmark corpus</ADDRESS>\n</BODY>\n</HTML>\n"
    out.write(head)
    size = len(head) + len(tail)
    number = 0
    while size < target:
        text = section(rng, number)
        out.write(text)
        size += len(text)
        number += 1
    out.write(tail)


if __name__ == "__main__":
    main()
