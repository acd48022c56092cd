// Takes a screenshot of a page as a reader's browser shows it: the first
// screen, or with --full the whole page, at a given width.
// Usage: node screenshot.mjs CHROMIUM PAGE[#ID] PNG WIDTH [HEIGHT] [--full] [--print] [--dark]
import { pathToFileURL } from "node:url";
import puppeteer from "puppeteer-core";

const args = process.argv.slice(2);
const flags = new Set(args.filter((a) => a.startsWith("--")));
const [chromium, page, png, width, height = "900"] = args.filter((a) => !a.startsWith("--"));
const browserArgs = ["--disable-gpu", "--no-first-run", "--disable-background-networking"];
if (process.getuid && process.getuid() === 0) browserArgs.push("--no-sandbox");
const browser = await puppeteer.launch({ executablePath: chromium, headless: true, args: browserArgs });
try {
    const tab = await browser.newPage();
    await tab.setViewport({ width: Number(width), height: Number(height) });
    if (flags.has("--print")) await tab.emulateMediaType("print");
    if (flags.has("--dark"))
        await tab.emulateMediaFeatures([{ name: "prefers-color-scheme", value: "dark" }]);
    // PAGE#ID opens the page at that element, as a link to it would.
    const [file, id] = page.split("#");
    await tab.goto(pathToFileURL(file).href + (id ? "#" + id : ""), { waitUntil: "load" });
    await tab.screenshot({ path: png, fullPage: flags.has("--full") });
} finally {
    await browser.close();
}
