#!/usr/bin/env bash
# The HTML pages as an HTML parser and a browser see them: a run page of a
# student that probes from the previous probe, one of a student whose keys
# are markup, and a class page with its students' pages.
# Usage: pages.sh parses|browser|audit CHECKER STUDENT HTML_PAGES [SANITIZED]
#   parses   every page parses without an error (tidy, html5lib) and fetches nothing
#   audit    axe-core in Chromium at 1280 and 375 px and html-validate find
#            nothing on any page (the npm packages of package.json, installed
#            by `npm ci` in this folder)
#   browser  headless Chromium shows the tables and runs nothing of the keys;
#            screenshots of a student page and the class page are made (kept
#            in $HTML_SCREENSHOTS where that is set)
# Exits 77 (skipped) where the tools are missing.
set -u
mode=$1
checker=$2
student=$3
pages=$4
limit=()
[ "${5:-0}" = 1 ] && limit=(--memory-limit 0)
source "$(dirname "$0")/../common.sh"
python=/usr/bin/python3
[ -x "$python" ] || python=$(command -v python3 || true)

# The pages.
"$checker" "${limit[@]}" --html "$work/probe.html" -- "$student" probe-from-previous >/dev/null
[ $? -eq 1 ] || fail "probe-from-previous: status not 1"
mkdir "$work/sessions" "$work/class"
# A key of markup, whose listing is the first difference: the only session
# that fails for a program that drops angle brackets from its keys.
printf '%s\n' 1 "</td>&amp;<script>document.title='x'</script><img/src='x'/onerror=document.title='y'>" \
    >"$work/sessions/x<i>&amp;.in"
"$checker" "${limit[@]}" --sessions "$work/sessions" --html "$work/hostile.html" -- \
    "$student" drops-angle-brackets >/dev/null
[ $? -eq 1 ] || fail "drops-angle-brackets: status not 1"
"$pages" "$student" "$work/class" || fail "html_pages: status $?"
# A listing without its free buckets, which cannot be read as the table; a
# probe bound one early, whose difference is past line 10,000.
"$checker" "${limit[@]}" --html "$work/listing.html" -- "$student" listing-skips-free >/dev/null
[ $? -eq 1 ] || fail "listing-skips-free: status not 1"
"$checker" "${limit[@]}" --html "$work/bound.html" -- "$student" probe-bound-early >/dev/null
[ $? -eq 1 ] || fail "probe-bound-early: status not 1"
all=("$work/probe.html" "$work/hostile.html" "$work/listing.html" "$work/bound.html"
    "$work"/class/index.html "$work"/class/students/*/report.html)
for page in "${all[@]}"; do
    [ -s "$page" ] || fail "no page $page"
done

case $mode in
parses)
    have=0
    if command -v tidy >/dev/null; then
        have=1
        for page in "${all[@]}"; do
            tidy -errors -q "$page" >"$work/tidy" 2>&1
            [ $? -lt 2 ] || fail "tidy: errors in ${page#$work/}: $(head -c 600 "$work/tidy")"
        done
    fi
    if [ -n "$python" ] && "$python" -c 'import html5lib' 2>/dev/null; then
        have=1
        "$python" - "${all[@]}" <<'PY' || fail "html5lib"
import base64, hashlib, html5lib, sys
NS = "{http://www.w3.org/1999/xhtml}"
for page in sys.argv[1:]:
    try:
        tree = html5lib.HTMLParser(strict=True).parse(open(page, "rb").read())
    except Exception as error:
        sys.exit(f"{page}: {error}")
    # Self-contained: no element or attribute that runs or fetches anything,
    # but the class page's one inline script, which its policy allows by the
    # SHA-256 of its text.
    policy = ""
    for e in tree.iter():
        if str(e.tag).replace(NS, "") == "meta" and e.get("http-equiv") == "Content-Security-Policy":
            policy = e.get("content", "")
    if "default-src 'none'" not in policy:
        sys.exit(f"{page}: no policy that forbids fetching: {policy!r}")
    scripts = 0
    for e in tree.iter():
        tag = str(e.tag).replace(NS, "")
        digest = base64.b64encode(hashlib.sha256((e.text or "").encode()).digest()).decode()
        if tag == "script" and "src" not in e.attrib and \
                f"'sha256-{digest}'" in policy and page.endswith("class/index.html"):
            scripts += 1
            if scripts > 1:
                sys.exit(f"{page}: more than one script")
            continue
        if tag in ("script", "link", "img", "iframe", "object", "embed", "video", "audio", "source"):
            sys.exit(f"{page}: a <{tag}> element")
        for name, value in e.attrib.items():
            if name in ("src", "srcset", "poster", "background") or name.startswith("on"):
                sys.exit(f"{page}: an attribute {name}")
            if name == "href" and (":" in value or value.startswith("//")):
                sys.exit(f"{page}: a link out: {value}")
        if tag == "style" and ("url(" in (e.text or "") or "@import" in (e.text or "")):
            sys.exit(f"{page}: a style that fetches")
PY
    fi
    [ "$have" = 1 ] || { echo "neither tidy nor python3-html5lib is installed: skipped"; exit 77; }
    ;;
browser)
    chromium=$(command -v chromium || command -v chromium-browser || true)
    [ -n "$chromium" ] || { echo "chromium is not installed: skipped"; exit 77; }
    [ -n "$python" ] && "$python" -c 'import html5lib' 2>/dev/null ||
        { echo "python3-html5lib is not installed: skipped"; exit 77; }
    sandbox=()
    [ "$(id -u)" = 0 ] && sandbox=(--no-sandbox)  # Chromium's own sandbox refuses root
    browse() {
        local profile
        profile=$(mktemp -d "$work/profile.XXXXXX")
        timeout 120 "$chromium" --headless "${sandbox[@]}" --disable-gpu --no-first-run \
            --disable-background-networking --disable-component-update --disable-sync \
            --hide-scrollbars --user-data-dir="$profile" "$@" 2>>"$work/chromium.log"
    }
    url() { "$python" -c 'import pathlib, sys; print(pathlib.Path(sys.argv[1]).as_uri())' "$1"; }
    for page in probe hostile class/index class/students/probe-from-previous/report; do
        browse --dump-dom "$(url "$work/$page.html")" >"$work/$(basename "$page").dom" ||
            fail "chromium could not open $page.html: $(tail -n 3 "$work/chromium.log")"
    done
    "$python" - "$work" "$student" <<'PY' || fail "the pages as the browser shows them"
import html5lib, os, sys, urllib.parse
work, student = sys.argv[1], sys.argv[2]
NS = "{http://www.w3.org/1999/xhtml}"
def dom(name):
    return html5lib.parse(open(os.path.join(work, name), "rb").read())
def text(e):
    return "".join(e.itertext())
def classes(e):
    return e.get("class", "").split()
def section(tree, session):
    for s in tree.iter(NS + "section"):
        h2 = s.find(NS + "h2")
        if h2 is not None and text(h2).startswith(session + ":"):
            return s
    sys.exit(f"no block for {session}")
def cells(table):
    return {int(td.get("data-bucket")): td for td in table.iter(NS + "td") if td.get("data-bucket")}

# The probe mistake: both tables, every bucket, the bucket each took.
block = section(dom("probe.dom"), "chains_of_probes_in_seven_buckets")
tables = {t.get("data-side"): t for t in block.iter(NS + "table") if t.get("data-side")}
assert set(tables) == {"expected", "got"}, tables
expected, got = cells(tables["expected"]), cells(tables["got"])
assert sorted(expected) == sorted(got) == list(range(7)), (sorted(expected), sorted(got))
assert "took" in classes(expected[2]) and "differs" in classes(expected[2]), expected[2].attrib
assert "took" in classes(got[0]) and "differs" in classes(got[0]), got[0].attrib
assert "✓ took" in text(expected[2]) and "o" in text(expected[2]), text(expected[2])
assert "✓ took" in text(got[0]) and "≠" in text(got[0]), text(got[0])
assert "⌂ home" in text(expected[6]) and "probe 1" in text(expected[4]), text(expected[4])
assert not any("took" in classes(td) for b, td in expected.items() if b != 2)
marks = [m for m in block.iter(NS + "mark")]
assert len(marks) >= 2, "no marked bytes"

# Keys that are markup: shown as text, nothing of them run or made an element.
def title(tree):
    return text(next(tree.iter(NS + "title")))
written, shown = html5lib.parse(open(os.path.join(work, "hostile.html"), "rb").read()), dom("hostile.dom")
assert title(shown) == title(written) == "hashtable-check: " + student, title(shown)
for tag in ("script", "img", "i"):
    assert not list(shown.iter(NS + tag)), f"a <{tag}> element"
block = section(shown, "x<i>&amp;")
assert "</td>&amp;<script>document.title='x'</script><img/src='x'/onerror=document.title='y'>" \
    in text(block), text(block)
cell = cells(next(t for t in block.iter(NS + "table") if t.get("data-side") == "expected"))[0]
assert text(cell.find(NS + "code")).startswith("</td>&amp;<script>"), text(cell)

# The class page: students in name order, each linked to a page that exists.
rows = next(dom("index.dom").iter(NS + "tbody")).findall(NS + "tr")
names = [text(r.find(NS + "th")) for r in rows]
assert names == sorted(names) == ["<b>no&compile", "fixed-load-factor", "probe-from-previous",
                                   "right", "slope"], names
for row, name in zip(rows, names):
    href = row.find(NS + "th").find(NS + "a").get("href")
    assert os.path.isfile(os.path.join(work, "class", urllib.parse.unquote(href))), href
    outcomes = [text(td) for td in row.iter(NS + "td") if "outcome" in classes(td)]
    if name == "right":
        assert outcomes and all(o == "✓ passed" for o in outcomes), outcomes
    if name == "slope":
        assert "✗ wrong_output" in outcomes, outcomes
assert "compile_error: not run, it does not compile" in text(rows[0])
# Every link to a student's block leads to a block of that page.
blocks = [a.get("href") for a in dom("index.dom").iter(NS + "a") if "#" in a.get("href", "")[1:]]
assert blocks, "no link to a student's block"
for href in blocks:
    page, _, anchor = urllib.parse.unquote(href).partition("#")
    shown = open(os.path.join(work, "class", page), encoding="utf-8").read()
    assert f'id="{anchor}"' in shown, href

# A student's page: the student's name, and the tables of its probe mistake.
page = dom("report.dom")
assert text(next(page.iter(NS + "h1"))) == "probe-from-previous"
back, _, row = next(page.iter(NS + "nav")).find(NS + "a").get("href").partition("#")
assert os.path.samefile(os.path.join(work, "class", "students", "probe-from-previous", back),
                        os.path.join(work, "class", "index.html")), back
# ... at the student's own row, and the page opens with the mistake's card.
assert [r.get("id") for r in rows if text(r.find(NS + "th")) == "probe-from-previous"] == [row], row
main = next(page.iter(NS + "main"))
assert "card" in classes(main[0]) or "cards" in classes(main[0]), main[0].attrib
# With its script run, the class page shows its sort and filter controls.
controls = [e for e in dom("index.dom").iter(NS + "div") if e.get("id") == "grid-controls"]
assert controls and "hidden" not in controls[0].attrib, "the script did not run"
assert len([t for t in page.iter(NS + "table") if t.get("data-side")]) >= 2
PY
    for shot in class/index class/students/probe-from-previous/report; do
        png="$work/$(basename "$shot").png"
        browse --screenshot="$png" --window-size=1200,1600 "$(url "$work/$shot.html")" >/dev/null
        [ "$(head -c 8 "$png" 2>/dev/null | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] &&
            [ "$(stat -c %s "$png")" -gt 20000 ] || fail "no screenshot of $shot.html"
        if [ -n "${HTML_SCREENSHOTS:-}" ]; then
            mkdir -p "$HTML_SCREENSHOTS" && cp "$png" "$HTML_SCREENSHOTS/"
        fi
    done
    ;;
audit)
    here=$(cd "$(dirname "$0")" && pwd)
    chromium=$(command -v chromium || command -v chromium-browser || true)
    [ -n "$chromium" ] || { echo "chromium is not installed: skipped"; exit 77; }
    command -v node >/dev/null || { echo "node is not installed: skipped"; exit 77; }
    [ -d "$here/node_modules/axe-core" ] && [ -d "$here/node_modules/html-validate" ] &&
        [ -d "$here/node_modules/puppeteer-core" ] ||
        { echo "run npm ci in $here for axe-core, html-validate and puppeteer-core: skipped"; exit 77; }
    timeout 300 node "$here/audit.mjs" "$chromium" "${all[@]}" >"$work/audit" 2>&1 ||
        fail "the audit: $(sed "s|$work/||g" "$work/audit" | head -c 3000)"
    tail -n 1 "$work/audit"
    ;;
*)
    echo "usage: pages.sh parses|browser|audit CHECKER STUDENT HTML_PAGES [SANITIZED]"
    exit 2
    ;;
esac
[ "$failures" -eq 0 ]
