#!/usr/bin/python3
"""echo.cgi -- what a form submission reached the server with, for the forms tests.

Answers a page titled "Echo" listing the method, the query string, the content type, the
content length and the body it received (read up to CONTENT_LENGTH), and appends the same as
one JSON line to the file ECHO_LOG names, so tests compare what the server saw.
"""
import html
import json
import os
import sys

length = os.environ.get("CONTENT_LENGTH", "")
body = sys.stdin.buffer.read(int(length)) if length.isdigit() else b""
seen = {
    "method": os.environ.get("REQUEST_METHOD", ""),
    "query": os.environ.get("QUERY_STRING", ""),
    "type": os.environ.get("CONTENT_TYPE", ""),
    "length": length,
    "body": body.decode("latin-1"),
}
log = os.environ.get("ECHO_LOG")
if log:
    with open(log, "a", encoding="utf-8") as f:
        f.write(json.dumps(seen) + "\n")
rows = "".join("<li>%s: %s" % (k, html.escape(v)) for k, v in seen.items())
page = "<html><head><title>Echo</title></head><body><h1>Echo</h1><ul>%s</ul></body></html>\n" % rows
sys.stdout.write("Content-Type: text/html\r\n\r\n" + page)
