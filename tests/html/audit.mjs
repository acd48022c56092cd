// Checks HTML pages as a reader's tools see them: axe-core in Chromium at a
// desktop and a phone width, and html-validate's recommended rules. Prints
// every violation and exits 1 when there is one.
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

async function axeAt(browser, page, width) {
    const tab = await browser.newPage();
    try {
        await tab.setViewport({ width, height: 900 });
        await tab.goto(pathToFileURL(page).href, { waitUntil: "load" });
        // The page runs no script of its own; the checker is added from here.
        await tab.evaluate(axeSource);
        const result = await tab.evaluate(() =>
            window.axe.run(document, { resultTypes: ["violations"] }));
        for (const v of result.violations) {
            const where = v.nodes.slice(0, 3).map((n) => n.target.join(" ")).join("; ");
            report(page, `${width} px: axe ${v.id} (${v.impact}) on ${v.nodes.length}: ${where}`);
        }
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
    for (const page of pages)
        for (const width of widths) await axeAt(browser, page, width);
} finally {
    await browser.close();
}
console.log(`${pages.length} pages at ${widths.join(" and ")} px: ${problems} problems`);
process.exit(problems === 0 ? 0 : 1);
