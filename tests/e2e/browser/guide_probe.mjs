// Opens a guide page in headless Chromium, uses it as a person would, and prints what it saw as
// JSON on stdout. The job comes as JSON on stdin:
//   {"chromium": PATH, "url": "file:///...", "clock": ISO time or null, "search": TEXT,
//    "hostile": TITLE or null, "desktopShot": PATH or null, "phoneShot": PATH or null}
import { readFileSync } from "node:fs";
import { chromium } from "playwright-core";

const job = JSON.parse(readFileSync(0, "utf8"));
const facts = { requests: [], errors: [] };

// The blocks of the day on show, each with its box.
function shownBlocks(page) {
  return page.$$eval(".day:not(.off) .p", (blocks) =>
    blocks.map((block) => {
      const box = block.getBoundingClientRect();
      return {
        channel: block.dataset.channel,
        start: block.dataset.start,
        title: block.querySelector(".n").textContent,
        on: block.classList.contains("on"),
        visible: block.checkVisibility({ visibilityProperty: true }),
        left: box.left,
        right: box.right,
        width: box.width,
      };
    }),
  );
}

async function open(browser, options) {
  const context = await browser.newContext(options);
  const page = await context.newPage();
  page.on("request", (request) => facts.requests.push(request.url()));
  page.on("console", (message) => {
    if (message.type() === "error") facts.errors.push(message.text());
  });
  page.on("pageerror", (error) => facts.errors.push(String(error)));
  if (job.clock) await page.clock.setFixedTime(new Date(job.clock));
  await page.goto(job.url);
  return page;
}

async function details(page) {
  await page.waitForSelector("#about[open]");
  return page.$eval("#about", (about) => ({
    title: about.querySelector("h2").innerText,
    when: about.querySelector(".when").innerText,
    fields: Object.fromEntries(
      [...about.querySelectorAll("[data-field]")].map((part) => [
        part.dataset.field,
        part.checkVisibility() ? part.lastElementChild.innerText : null,
      ]),
    ),
  }));
}

async function desktop(browser) {
  const page = await open(browser, { viewport: { width: 1280, height: 800 } });
  // Each block, with the details it carries for each field of the dialog.
  facts.blocks = await page.$$eval(".p", (blocks) => {
    const fields = [...document.querySelectorAll("#about [data-field]")].map(
      (part) => part.dataset.field,
    );
    return blocks.map((block) => ({
      channel: block.dataset.channel,
      start: block.dataset.start,
      day: block.closest(".day").id,
      title: block.querySelector(".n").textContent,
      tooltip: block.getAttribute("title"),
      details: Object.fromEntries(
        fields.map((field) => [field, block.getAttribute("data-" + field)]),
      ),
    }));
  });
  facts.days = await page.$$eval(".day", (days) => days.map((day) => day.id));
  facts.shownDays = await page.$$eval(".day", (days) =>
    days.filter((day) => day.checkVisibility()).map((day) => day.id),
  );
  const line = await page.$(".day:not(.off) .now");
  facts.line = line && (await line.isVisible()) ? await line.boundingBox() : null;
  facts.onNow = (await shownBlocks(page)).filter((block) => block.on);
  if (job.desktopShot) await page.screenshot({ path: job.desktopShot });

  // Every day's boxes, a tab at a time.
  facts.boxes = [];
  for (const tab of await page.$$("nav a")) {
    await tab.click();
    facts.boxes.push(...(await shownBlocks(page)));
  }
  facts.minuteWidth = await page.$eval(".track", (track) =>
    parseFloat(getComputedStyle(track).getPropertyValue("--m")),
  );

  // The first tab again; a click on its first programme with a description.
  await (await page.$("nav a")).click();
  const described = await page.$(".day:not(.off) .p[data-desc]");
  facts.clicked = await described.evaluate((block) => ({
    channel: block.dataset.channel,
    start: block.dataset.start,
  }));
  facts.detailsBefore = await page.$eval("#about", (about) => about.open);
  await described.click();
  facts.details = await details(page);
  await page.keyboard.press("Escape");
  facts.detailsAfterEscape = await page.$eval("#about", (about) => about.open);

  // Search.
  facts.search = { before: (await shownBlocks(page)).filter((block) => block.visible).length };
  await page.fill("#find", job.search);
  const hits = (await shownBlocks(page)).filter((block) => block.visible);
  facts.search.after = hits.map((block) => block.title);
  facts.search.found = await page.$eval("#found", (found) => found.innerText);
  // The match in view, then after each Enter, one more than there are matches.
  const current = () =>
    page.evaluate(() => {
      const hit = document.querySelector(".p.hit");
      const box = hit && hit.getBoundingClientRect();
      const grid = hit && hit.closest(".grid").getBoundingClientRect();
      return hit && {
        channel: hit.dataset.channel,
        start: hit.dataset.start,
        shown: hit.closest(".day").checkVisibility(),
        inView: box.left >= grid.left && box.right <= grid.right + 1,
      };
    });
  facts.search.walk = [await current()];
  const matches = (await page.$$(".p:not(.miss)")).length;
  for (let i = 0; i < matches; i++) {
    await page.press("#find", "Enter");
    facts.search.walk.push(await current());
  }
  await page.press("#find", "Shift+Enter");
  facts.search.back = await current();
  await page.fill("#find", "");
  facts.search.cleared = (await shownBlocks(page)).filter((block) => block.visible).length;

  if (job.hostile) {
    facts.hostile = await page.evaluate((title) => {
      const blocks = [...document.querySelectorAll(".p")].filter(
        (block) => block.querySelector(".n").textContent === title,
      );
      return {
        blocks: blocks.length,
        tooltips: blocks.map((block) => block.getAttribute("title")),
        day: blocks.length ? blocks[0].closest(".day").id : null,
        images: document.querySelectorAll("img").length,
        pwned: typeof window.pwned,
      };
    }, job.hostile);
    if (facts.hostile.blocks) {
      await page.click(`nav a[href="#${facts.hostile.day}"]`);
      const block = page.locator(".day:not(.off) .p", { hasText: job.hostile });
      facts.hostile.visible = await block.first().isVisible();
      await block.first().click();
      facts.hostile.details = await details(page);
      facts.hostile.pwnedAfterClick = await page.evaluate(() => typeof window.pwned);
    }
  }

  // Light, dark and print.
  const colours = () =>
    page.$eval(".p", (block) => [
      getComputedStyle(document.body).backgroundColor,
      getComputedStyle(block).backgroundColor,
    ]);
  await page.emulateMedia({ colorScheme: "light" });
  facts.light = await colours();
  await page.emulateMedia({ colorScheme: "dark" });
  facts.dark = await colours();
  await page.emulateMedia({ media: "print", colorScheme: "light" });
  facts.print = await page.evaluate(() => ({
    days: [...document.querySelectorAll(".day")].filter((day) => day.checkVisibility()).length,
    blocks: [...document.querySelectorAll(".p")].filter((block) => block.checkVisibility()).length,
    positions: [...new Set([...document.querySelectorAll(".p")].map(
      (block) => getComputedStyle(block).position))],
    ruler: document.querySelector(".ruler").checkVisibility(),
    search: document.querySelector("#find").checkVisibility(),
  }));
}

async function phone(browser) {
  const page = await open(browser, {
    viewport: { width: 390, height: 844 },
    isMobile: true,
    hasTouch: true,
  });
  if (job.phoneShot) await page.screenshot({ path: job.phoneShot });
  facts.phone = await page.evaluate(() => {
    const grid = document.querySelector(".day:not(.off) .grid");
    grid.scrollLeft = grid.scrollWidth;
    const name = grid.querySelector(".row:not(.ruler) .name").getBoundingClientRect();
    return {
      pageWidth: document.documentElement.scrollWidth,
      scrolled: grid.scrollLeft,
      nameLeft: name.left - grid.getBoundingClientRect().left,
      nameWidth: name.width,
    };
  });
  await page.tap(".day:not(.off) .p:not(.miss) >> nth=-1");
  facts.phone.tapped = await details(page);
}

const browser = await chromium.launch({
  executablePath: job.chromium,
  args: ["--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
    "--disable-component-update", "--disable-sync"],
});
try {
  await desktop(browser);
  await phone(browser);
} finally {
  await browser.close();
}
process.stdout.write(JSON.stringify(facts));
