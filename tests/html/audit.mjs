// Checks HTML pages as a reader's tools see them: axe-core in Chromium at a
// desktop and a phone width, and html-validate's recommended rules; then the
// layout as a reader meets it: line numbers that fit, transcripts side by
// side on a desktop and stacked on a phone, a large table's first screen on
// the buckets that differ, the class grid's header row and names in view
// while it scrolls, and nothing cut at the edge of an A4 printout; a
// student's first screen with the first card's sentence and differing line,
// at 1280x800 and at 375x812, and no input, key or name broken across lines;
// axe again in a dark colour scheme; the class page's sort and filter, its
// rows whole without its script, and one line per student on paper. Prints
// every problem and exits 1 when there is one.
// Usage: node audit.mjs CHROMIUM PAGE...
import { readFileSync } from "node:fs";
import { createRequire } from "node:module";
import { pathToFileURL } from "node:url";
import puppeteer from "puppeteer-core";
import { HtmlValidate } from "html-validate";

const require = createRequire(import.meta.url);
const axeSource = readFileSync(require.resolve("axe-core/axe.min.js"), "utf8");
const widths = [1280, 375];
const [chromium, ...pages] = process.argv.slice(2);
let problems = 0;

function report(page, text) {
    console.log(`${page}: ${text}`);
    ++problems;
}

async function axeAt(browser, page, width, dark = false) {
    const tab = await browser.newPage();
    try {
        await tab.setViewport({ width, height: 900 });
        if (dark) await tab.emulateMediaFeatures([{ name: "prefers-color-scheme", value: "dark" }]);
        await tab.goto(pathToFileURL(page).href, { waitUntil: "load" });
        // The page runs no script of its own; the checker is added from here.
        await tab.evaluate(axeSource);
        const result = await tab.evaluate(() =>
            window.axe.run(document, { resultTypes: ["violations"] }));
        for (const v of result.violations) {
            const where = v.nodes.slice(0, 3).map((n) => n.target.join(" ")).join("; ");
            report(page, `${width} px${dark ? ", dark" : ""}: axe ${v.id} (${v.impact}) on ${v.nodes.length}: ${where}`);
        }
    } finally {
        await tab.close();
    }
}

// What a reader would miss on the page as it is laid out at `width`.
function layoutProblems(width) {
    const problems = [];
    const shown = (e) => e.getClientRects().length > 0;
    for (const n of document.querySelectorAll("td.n"))
        if (shown(n) && n.scrollWidth > n.clientWidth + 1)
            problems.push(`line number ${n.textContent} cut`);
    const narrow = width < 640;
    for (const e of document.querySelectorAll(narrow ? ".wide" : ".stacked"))
        if (shown(e)) problems.push(`${e.className} shown at ${width} px`);
    // A first view must show a differing bucket without scrolling.
    for (const region of document.querySelectorAll("section.scroll[aria-label$='around the difference']")) {
        const cell = region.querySelector("td.differs");
        const box = region.getBoundingClientRect();
        if (!cell || cell.getBoundingClientRect().left >= box.right)
            problems.push(`${region.getAttribute("aria-label")}: no differing bucket in view`);
    }
    // The bucket each side took is in view as the page opens, without
    // scrolling sideways (a drawing folded away is not looked at).
    for (const cell of document.querySelectorAll("td.took")) {
        if (!shown(cell) || cell.closest("details:not([open])")) continue;
        const region = cell.closest("section.scroll");
        const right = Math.min(window.innerWidth, region ? region.getBoundingClientRect().right : Infinity);
        if (cell.getBoundingClientRect().right > right + 1)
            problems.push(`bucket ${cell.dataset.bucket} taken is out of view`);
    }
    return problems;
}

// The class grid scrolled down and to the right: its header row and its
// name column must still be at its top and its left.
function stickyProblems() {
    const grid = document.querySelector(".grid");
    if (!grid || grid.scrollHeight <= grid.clientHeight) return [];
    grid.scrollTop = grid.scrollHeight;
    grid.scrollLeft = grid.scrollWidth;
    const box = grid.getBoundingClientRect();
    const problems = [];
    const header = grid.querySelector("thead th:last-child").getBoundingClientRect();
    if (Math.abs(header.top - box.top) > 2) problems.push("the header row scrolled away");
    const name = grid.querySelector("tbody tr:last-child th").getBoundingClientRect();
    if (Math.abs(name.left - box.left) > 2) problems.push("the names scrolled away");
    return problems;
}

// On paper: nothing wider than the page.
function printProblems() {
    const problems = [];
    if (document.documentElement.scrollWidth > window.innerWidth)
        problems.push(`${document.documentElement.scrollWidth} px wide on a page of ${window.innerWidth}`);
    return problems;
}

async function layoutAt(browser, page, width) {
    const tab = await browser.newPage();
    try {
        // A short window, so that the class grid scrolls even for a small class.
        await tab.setViewport({ width, height: 500 });
        await tab.goto(pathToFileURL(page).href, { waitUntil: "load" });
        for (const p of await tab.evaluate(layoutProblems, width)) report(page, `${width} px: ${p}`);
        for (const p of await tab.evaluate(stickyProblems)) report(page, `${width} px: ${p}`);
        if (width === widths[0]) {
            // A4 at 96 dpi, less the printer's margins.
            await tab.setViewport({ width: 718, height: 1000 });
            await tab.emulateMediaType("print");
            for (const p of await tab.evaluate(printProblems)) report(page, `print: ${p}`);
        }
    } finally {
        await tab.close();
    }
}

// The first screen of a student's page: the first card's sentence and its
// differing line end above the fold; nothing shown of an input, a key or a
// name is broken across two lines.
function firstScreenProblems(height) {
    const problems = [];
    const card = document.querySelector("article.card");
    if (document.querySelector("section.block") && !card) problems.push("no card");
    if (card) {
        for (const part of [card.querySelector(".say"), card.querySelector(".firstline")])
            if (part && part.getBoundingClientRect().bottom > height)
                problems.push(`the first card's ${part.className} ends at ${Math.round(part.getBoundingClientRect().bottom)} px`);
    }
    const words = document.querySelectorAll(".card code, ol.typed code, ol.inline code, .key, a.name, .sessions td:first-child a");
    for (const w of words)
        if (new Set(Array.from(w.getClientRects(), (r) => Math.round(r.top))).size > 1)
            problems.push(`"${w.textContent.slice(0, 40)}" broken across lines`);
    return problems.slice(0, 5);
}

// The class page's script: sorted by score, filtered by outcome, and whole
// without it.
async function classProblems(browser, page) {
    const problems = [];
    const tab = await browser.newPage();
    try {
        await tab.goto(pathToFileURL(page).href, { waitUntil: "load" });
        if (!(await tab.$("#grid-table"))) return problems;
        const rows = () => tab.$$eval("#grid-table tbody tr", (rs) =>
            rs.filter((r) => !r.hidden).map((r) => [Number(r.dataset.score), r.dataset.outcome]));
        await tab.select("#sort-by", "score-up");
        const up = await rows();
        if (up.some((r, i) => i > 0 && up[i - 1][0] > r[0])) problems.push("not sorted by score");
        await tab.select("#filter-outcome", "full");
        const full = await rows();
        if (full.some((r) => r[1] !== "full")) problems.push("the filter shows other rows");
        await tab.emulateMediaType("print");
        const tall = await tab.$$eval(".grades.print tbody tr", (rs) =>
            rs.filter((r) => r.getBoundingClientRect().height > 24).length);
        if (tall > 0) problems.push(`print: ${tall} students on more than one line`);
    } finally {
        await tab.close();
    }
    const bare = await browser.newPage();
    try {
        await bare.setJavaScriptEnabled(false);
        await bare.goto(pathToFileURL(page).href, { waitUntil: "load" });
        const [shown, all] = await bare.$$eval("#grid-table tbody tr", (rs) =>
            [rs.filter((r) => r.getClientRects().length > 0).length, rs.length]);
        if (shown !== all) problems.push(`without the script ${shown} of ${all} rows shown`);
        if (await bare.$eval("#grid-controls", (c) => c.getClientRects().length > 0))
            problems.push("controls shown without the script");
    } finally {
        await bare.close();
    }
    return problems;
}

async function firstScreenAt(browser, page, width, height) {
    const tab = await browser.newPage();
    try {
        await tab.setViewport({ width, height });
        await tab.goto(pathToFileURL(page).href, { waitUntil: "load" });
        for (const p of await tab.evaluate(firstScreenProblems, height))
            report(page, `${width}x${height}: ${p}`);
    } finally {
        await tab.close();
    }
}

const validator = new HtmlValidate({ extends: ["html-validate:recommended"] });
for (const page of pages) {
    const result = await validator.validateFile(page);
    for (const file of result.results)
        for (const m of file.messages)
            if (m.severity === 2)
                report(page, `html-validate ${m.ruleId} at ${m.line}:${m.column}: ${m.message}`);
}

const args = ["--disable-gpu", "--no-first-run", "--disable-background-networking",
    "--disable-component-update", "--disable-sync"];
// Chromium's own sandbox refuses to start as root.
if (process.getuid && process.getuid() === 0) args.push("--no-sandbox");
const browser = await puppeteer.launch({ executablePath: chromium, headless: true, args });
try {
    for (const page of pages) {
        for (const width of widths) {
            await axeAt(browser, page, width);
            await layoutAt(browser, page, width);
        }
        await axeAt(browser, page, widths[0], true);
        await firstScreenAt(browser, page, 1280, 800);
        await firstScreenAt(browser, page, 375, 812);
        for (const p of await classProblems(browser, page)) report(page, p);
    }
} finally {
    await browser.close();
}
console.log(`${pages.length} pages at ${widths.join(" and ")} px: ${problems} problem${problems === 1 ? "" : "s"}`);
process.exit(problems === 0 ? 0 : 1);
