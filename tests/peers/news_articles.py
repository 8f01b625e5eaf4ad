#!/usr/bin/python3
"""news_articles.py PORT SPOOL -- posts the news client's test articles to the INN on PORT.

Groups (made beforehand with ctlinnd newgroup):
  test.vorlan.many      65 articles, <many-N@vorlan.test>, subject "Article N", authors in both
                        "Name <addr>" (odd N) and "addr (Name)" (even N) forms; article 60 has a
                        subject of 700 characters. Enough for three chunks of 20.
  test.vorlan.articles  articles to open: <body@vorlan.test> (references, a crosspost, a body
                        line starting with ".", identifiers in its body, markup characters in
                        its subject), <odd&id#1/x@vorlan.test> (an identifier that needs escaping
                        in an address)
  test.vorlan.odd       one article whose stored header has "Subject:" with nothing after it and
                        a Message-ID without brackets (INN refuses both, so the file in SPOOL is
                        rewritten after the post)
  test.vorlan.empty     nothing

Every socket operation has a time limit; the script talks to 127.0.0.1 only.
"""
import os
import socket
import sys

LONG_SUBJECT = "Long subject " + "abcdefghij" * 68 + " end"


class Nntp:
    def __init__(self, port):
        self.sock = socket.create_connection(("127.0.0.1", port), 10)
        self.sock.settimeout(10)
        self.file = self.sock.makefile("rwb")
        self.expect(self.line(), "200")

    def line(self):
        return self.file.readline().decode("latin-1").rstrip("\r\n")

    @staticmethod
    def expect(reply, code):
        if not reply.startswith(code):
            raise SystemExit("news_articles: expected %s, got %r" % (code, reply))
        return reply

    def command(self, text):
        self.file.write(text.encode("latin-1") + b"\r\n")
        self.file.flush()
        return self.line()

    def post(self, headers, body):
        self.expect(self.command("POST"), "340")
        lines = ["%s: %s" % h for h in headers] + [""] + body
        data = "".join(("." + l if l.startswith(".") else l) + "\r\n" for l in lines) + ".\r\n"
        self.file.write(data.encode("latin-1"))
        self.file.flush()
        self.expect(self.line(), "240")

    def close(self):
        self.command("QUIT")
        self.sock.close()


def main():
    port, spool = int(sys.argv[1]), sys.argv[2]
    news = Nntp(port)
    for n in range(1, 66):
        author = ("Ada Writer <ada@vorlan.test>" if n % 2 else "bob@vorlan.test (Bob Reader)")
        subject = LONG_SUBJECT if n == 60 else "Article %d" % n
        news.post([("From", author), ("Newsgroups", "test.vorlan.many"), ("Subject", subject),
                   ("Message-ID", "<many-%d@vorlan.test>" % n)],
                  ["Body of article %d." % n])
    news.post([("From", "Ada Writer <ada@vorlan.test>"),
               ("Newsgroups", "test.vorlan.articles,test.vorlan.many"),
               ("Subject", "Markup <b>&amp;</b> in a subject"),
               ("Message-ID", "<body@vorlan.test>"),
               ("References", "<many-1@vorlan.test> <many-2@vorlan.test>")],
              ["First line of the body.",
               ".A line that starts with a dot.",
               "See <many-3@vorlan.test> and <not an id> and <odd&id#1/x@vorlan.test>.",
               "..",
               "Last line."])
    news.post([("From", "bob@vorlan.test (Bob Reader)"), ("Newsgroups", "test.vorlan.articles"),
               ("Subject", "An identifier to escape"), ("Message-ID", "<odd&id#1/x@vorlan.test>")],
              ["Reached."])
    news.post([("From", "Ada Writer <ada@vorlan.test>"), ("Newsgroups", "test.vorlan.odd"),
               ("Subject", "To be emptied"), ("Message-ID", "<short@vorlan.test>")],
              ["Short headers."])
    for group, count in (("test.vorlan.many", "66"), ("test.vorlan.articles", "2"),
                         ("test.vorlan.odd", "1"), ("test.vorlan.empty", "0")):
        news.expect(news.command("GROUP " + group), "211 " + count + " ")
    news.close()

    # The stored copy of the odd article gets the short header lines INN would never accept.
    path = os.path.join(spool, "articles", "test", "vorlan", "odd", "1")
    with open(path, "rb") as f:
        data = f.read()
    data = data.replace(b"Subject: To be emptied\r\n", b"Subject:\r\n")
    data = data.replace(b"Message-ID: <short@vorlan.test>\r\n", b"Message-ID: short\r\n")
    if b"Subject:\r\n" not in data or b"Message-ID: short\r\n" not in data:
        raise SystemExit("news_articles: could not rewrite %s" % path)
    with open(path, "wb") as f:
        f.write(data)
    return 0


if __name__ == "__main__":
    sys.exit(main())
