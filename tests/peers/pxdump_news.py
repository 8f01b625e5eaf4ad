#!/usr/bin/python3
"""pxdump_news.py NEWS_PEERS_DIR PXDUMP [WRAPPER...] -- pxdump loads news: addresses.

Runs pxdump (through WRAPPER, such as scripts/wine-run for pxdump.exe) with a settings file
naming the test news server (tests/peers/news-peers): the group list, a group's last chunk and
an article print their text, `-o FILE` saves an article as HTML with its subject escaped, and a
group the server lacks fails with the server's answer. Exit status 0 when all holds; every run
has a time limit.
"""
import os
import subprocess
import sys
import tempfile


def run(command, timeout=120):
    done = subprocess.run(command, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, timeout=timeout)
    return done.returncode, done.stdout.decode("latin-1"), done.stderr.decode("latin-1")


def main():
    peers, pxdump, wrapper = sys.argv[1], sys.argv[2], sys.argv[3:]
    ports = dict(line.strip().split("=", 1) for line in open(os.path.join(peers, "ports.env")))
    server = "127.0.0.1:%s" % ports["NNTP_PORT"]
    problems = []
    with tempfile.TemporaryDirectory() as tmp:
        ini = os.path.join(tmp, "news.ini")
        with open(ini, "w") as f:
            f.write("[Services]\r\nNNTP_Server=%s\r\n" % server)
        base = wrapper + [pxdump, "-ini", ini]

        expected = {
            "news:*": ["Newsgroups", "test.vorlan.many", "Many articles, listed in chunks"],
            "news:test.vorlan.many": ['"Article 47" - Ada Writer', '"Article 48" - Bob Reader',
                                      "Earlier articles"],
            "news:body@vorlan.test": ["Markup <b>&amp;</b> in a subject", "First line of the body.",
                                      ".A line that starts with a dot.", "<many-1@vorlan.test>"],
        }
        for address, parts in expected.items():
            code, out, err = run(base + [address])
            missing = [p for p in parts if p not in out]
            if code != 0 or missing:
                problems.append("%s: status %d, missing %r, printed %r %r"
                                % (address, code, missing, out[:300], err[:300]))

        saved = os.path.join(tmp, "article.html")
        code, out, err = run(base + ["-o", saved, "news:body@vorlan.test"])
        html = open(saved, encoding="latin-1").read() if os.path.exists(saved) else ""
        if code != 0 or "Markup &lt;b&gt;&amp;amp;&lt;/b&gt; in a subject" not in html \
                or '<A HREF="news:many-3@vorlan.test">' not in html:
            problems.append("-o: status %d, saved %r %r" % (code, html[:300], err[:300]))

        # (Under Wine the messages may come on either stream.)
        code, out, err = run(base + ["news:test.vorlan.nope"])
        said = out + err
        if code != 1 or "responded: 411" not in said \
                or "The attempt to load 'news:test.vorlan.nope' failed." not in said:
            problems.append("missing group: status %d, %r" % (code, said[:300]))

    for p in problems:
        print("pxdump_news: " + p)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
