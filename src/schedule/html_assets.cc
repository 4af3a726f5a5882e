#include "schedule/html_assets.h"

namespace tvsched {

// Positions and widths are in minutes (--s, --d, --len, written by HtmlGuide) times --m, the
// width of a minute.
const std::string_view kGuideStyle = R"css(
:root {
  color-scheme: light dark;
  --bg: #fff; --fg: #1d2125; --muted: #5c6773; --line: #dde2e8; --block: #eaf1fb;
  --edge: #b7c7dd; --hover: #d2e2f7; --now: #d62d20; --accent: #1a5fb4;
  --m: 4px; --nw: 10rem;
  font: 15px/1.35 system-ui, -apple-system, "Segoe UI", Roboto, "Noto Sans", "DejaVu Sans",
    sans-serif;
}
@media (prefers-color-scheme: dark) {
  :root {
    --bg: #15181c; --fg: #e3e6ea; --muted: #9aa5b1; --line: #2b3137; --block: #223041;
    --edge: #3a5070; --hover: #2e4460; --now: #ff6b5e; --accent: #8ab4f8;
  }
}
* { box-sizing: border-box; }
body { margin: 0; background: var(--bg); color: var(--fg); }
header {
  display: flex; flex-wrap: wrap; align-items: center; gap: .5rem 1rem;
  padding: .5rem .75rem; border-bottom: 1px solid var(--line);
}
h1 { margin: 0; font-size: 1.15rem; }
nav { display: flex; gap: .3rem; overflow-x: auto; flex: 1 1 auto; }
nav a {
  padding: .25rem .6rem; border: 1px solid var(--line); border-radius: .4rem;
  color: var(--fg); text-decoration: none; white-space: nowrap;
}
nav a[aria-current] { background: var(--accent); border-color: var(--accent); color: var(--bg); }
nav a.miss { opacity: .45; }
.find { display: flex; align-items: center; gap: .5rem; }
.find input {
  width: 15rem; max-width: 100%; padding: .3rem .5rem; font: inherit; color: var(--fg);
  background: var(--bg); border: 1px solid var(--edge); border-radius: .4rem;
}
.find output { color: var(--muted); font-size: .85rem; white-space: nowrap; }
.day h2 { margin: .5rem .75rem; font-size: 1rem; }
.grid {
  overflow: auto; max-height: calc(100vh - 6.5rem); max-height: calc(100dvh - 6.5rem);
  border-top: 1px solid var(--line);
}
.rows { position: relative; width: max-content; }
.row { display: flex; border-bottom: 1px solid var(--line); }
.name {
  position: sticky; left: 0; z-index: 2; flex: 0 0 var(--nw); width: var(--nw); margin: 0;
  padding: .4rem .6rem; font-size: .9rem; font-weight: 600; overflow-wrap: anywhere;
  background: var(--bg); border-right: 1px solid var(--line);
}
.track {
  position: relative; flex: 0 0 auto; width: calc(var(--len) * var(--m)); height: 3.4rem;
  background: repeating-linear-gradient(to right, var(--line) 0 1px, transparent 1px
    calc(60 * var(--m)));
}
.ruler { position: sticky; top: 0; z-index: 3; background: var(--bg); }
.ruler .track { height: 1.6rem; background: none; }
.ruler span {
  position: absolute; left: calc(var(--s) * var(--m)); height: 100%; padding-left: 4px;
  line-height: 1.6rem; font-size: .8rem; color: var(--muted); border-left: 1px solid var(--line);
}
.p {
  position: absolute; top: 3px; bottom: 3px; left: calc(var(--s) * var(--m));
  width: max(calc(var(--d) * var(--m) - 2px), 1px); margin: 0; padding: .2rem .35rem;
  overflow: clip; font: inherit; font-size: .85rem; text-align: left; color: inherit;
  background: var(--block); border: 1px solid var(--edge); border-radius: .3rem; cursor: pointer;
}
.p:hover, .p:focus-visible { background: var(--hover); }
.p span {
  position: sticky; left: calc(var(--nw) + .35rem); display: block; width: fit-content;
  max-width: 100%; overflow: hidden; white-space: nowrap; text-overflow: ellipsis;
}
.p .t { font-size: .78rem; color: var(--muted); }
.p.on { border-color: var(--now); box-shadow: inset 0 -2px 0 var(--now); }
.p.miss { visibility: hidden; }
.p.hit { outline: 2px solid var(--accent); outline-offset: -2px; }
.now {
  position: absolute; top: 0; bottom: 0; left: calc(var(--nw) + var(--s) * var(--m));
  z-index: 1; width: 2px; background: var(--now); pointer-events: none;
}
.now[hidden] { display: none; }
dialog {
  width: 34rem; max-width: calc(100vw - 2rem); padding: 1rem 1.25rem; color: var(--fg);
  background: var(--bg); border: 1px solid var(--edge); border-radius: .6rem;
}
dialog::backdrop { background: rgba(0, 0, 0, .45); }
dialog h2 { margin: 0 2rem .3rem 0; font-size: 1.1rem; }
dialog p { margin: .5rem 0; }
dialog .when, dialog b { color: var(--muted); font-weight: normal; }
dialog [data-field="desc"] { white-space: pre-line; }
dialog [data-field="ep"], dialog [data-field="sub"] { margin: .2rem 0; color: var(--muted); }
.close {
  position: absolute; top: .5rem; right: .5rem; width: 2rem; height: 2rem; font-size: 1.2rem;
  line-height: 1; color: var(--fg); background: none; border: 0; cursor: pointer;
}
@media screen { .day.off { display: none; } }
@media (max-width: 600px) {
  :root { --m: 3px; --nw: 6.5rem; font-size: 14px; }
  h1 { display: none; }
  .find { flex: 1 1 100%; }
  .find input { flex: 1 1 auto; width: auto; }
  .grid { max-height: calc(100vh - 8.5rem); max-height: calc(100dvh - 8.5rem); }
  .name { padding: .4rem; font-size: .8rem; }
}
@media print {
  :root { --bg: #fff; --fg: #000; --muted: #444; font-size: 11pt; }
  nav, .find, .now, dialog { display: none; }
  header { border: 0; }
  .day { break-before: page; }
  .day:first-of-type { break-before: auto; }
  .grid { overflow: visible; max-height: none; border: 0; }
  .rows { width: auto; }
  .row { display: block; border: 0; }
  .row.ruler { display: none; }
  .name { position: static; width: auto; padding: .6rem 0 .2rem; font-size: 1rem; border: 0; }
  .track { width: auto; height: auto; background: none; }
  .p, .p.on {
    position: static; display: block; width: auto; padding: 0; font-size: inherit;
    background: none; border: 0; box-shadow: none; outline: 0;
  }
  .p span { position: static; display: inline; white-space: normal; }
  .p .t { display: inline-block; width: 3.5em; font-size: inherit; }
  .p.miss { display: none; }
}
)css";

// place() draws the line at the current time on the day it falls in and marks the programmes
// on now; with `scroll` it scrolls that day's grid to bring the line into view. The search looks
// in the titles, the episodes' titles, the descriptions and the credits; it brings the first
// match into view, and Enter the next (Shift+Enter the one before). The script holds no "//":
// the page is checked to hold no address, and a comment would look like one.
const std::string_view kGuideScript = R"js(
(function () {
  "use strict";
  var days = Array.prototype.slice.call(document.querySelectorAll(".day"));
  var tabs = Array.prototype.slice.call(document.querySelectorAll("nav a"));
  var blocks = Array.prototype.slice.call(document.querySelectorAll(".p"));
  var about = document.getElementById("about");
  var find = document.getElementById("find");
  var found = document.getElementById("found");

  function minutes(element, name) {
    return parseFloat(element.style.getPropertyValue(name)) || 0;
  }

  function within(day, now) {
    return now >= Number(day.getAttribute("data-from")) &&
      now < Number(day.getAttribute("data-to"));
  }

  function show(index) {
    days.forEach(function (day, i) { day.classList.toggle("off", i !== index); });
    tabs.forEach(function (tab, i) {
      if (i === index) tab.setAttribute("aria-current", "page");
      else tab.removeAttribute("aria-current");
    });
  }

  function place(scroll) {
    var now = Date.now() / 1000;
    days.forEach(function (day) {
      var line = day.querySelector(".now");
      var inside = within(day, now);
      var at = (now - Number(day.getAttribute("data-from"))) / 60;
      line.hidden = !inside;
      if (inside) line.style.setProperty("--s", at.toFixed(2));
      day.querySelectorAll(inside ? ".p" : ".p.on").forEach(function (block) {
        var start = minutes(block, "--s");
        block.classList.toggle("on", inside && at >= start && at < start + minutes(block, "--d"));
      });
      if (inside && scroll) {
        var grid = day.querySelector(".grid");
        var names = day.querySelector(".name").offsetWidth;
        grid.scrollLeft = Math.max(0, line.offsetLeft - names - (grid.clientWidth - names) / 5);
      }
    });
  }

  tabs.forEach(function (tab, i) {
    tab.addEventListener("click", function (event) {
      event.preventDefault();
      show(i);
      place(true);
    });
  });

  var fields = Array.prototype.slice.call(about.querySelectorAll("[data-field]"));
  document.addEventListener("click", function (event) {
    var block = event.target instanceof Element ? event.target.closest(".p") : null;
    if (!block) return;
    about.querySelector("h2").textContent = block.querySelector(".n").textContent;
    about.querySelector(".when").textContent =
      block.closest(".row").querySelector(".name").textContent + ", " +
      block.getAttribute("data-time");
    fields.forEach(function (part) {
      var text = block.getAttribute("data-" + part.getAttribute("data-field"));
      part.hidden = !text;
      part.lastElementChild.textContent = text || "";
    });
    about.showModal();
  });
  about.querySelector(".close").addEventListener("click", function () { about.close(); });
  about.addEventListener("click", function (event) {
    var box = about.getBoundingClientRect();
    if (event.target === about && (event.clientX < box.left || event.clientX > box.right ||
        event.clientY < box.top || event.clientY > box.bottom)) {
      about.close();
    }
  });

  function fold(text) {
    return text.toLowerCase().replace(/\u0451/g, "\u0435").replace(/\s+/g, " ");
  }
  var searched = ["sub", "desc", "director", "actor", "writer", "presenter"];
  var texts = blocks.map(function (block) {
    return fold([block.querySelector(".n").textContent].concat(searched.map(function (name) {
      return block.getAttribute("data-" + name) || "";
    })).join("\n"));
  });
  function programmes(count) {
    return count % 10 === 1 && count % 100 !== 11 ? "\u043f\u0435\u0440\u0435\u0434\u0430\u0447\u0438"
      : "\u043f\u0435\u0440\u0435\u0434\u0430\u0447";
  }
  var hits = [];
  var current = -1;
  function go(index) {
    if (current >= 0) hits[current].classList.remove("hit");
    current = index;
    var block = hits[current];
    block.classList.add("hit");
    show(days.indexOf(block.closest(".day")));
    block.scrollIntoView({ block: "nearest", inline: "center" });
  }
  find.addEventListener("input", function () {
    var wanted = fold(find.value.trim());
    if (current >= 0) hits[current].classList.remove("hit");
    hits = [];
    current = -1;
    blocks.forEach(function (block, i) {
      var hit = texts[i].indexOf(wanted) >= 0;
      block.classList.toggle("miss", !hit);
      if (hit && wanted) hits.push(block);
    });
    days.forEach(function (day, i) {
      if (tabs[i]) tabs[i].classList.toggle("miss", !day.querySelector(".p:not(.miss)"));
    });
    found.textContent = wanted ? hits.length + " \u0438\u0437 " + blocks.length + " " +
      programmes(blocks.length) : "";
    if (hits.length) go(0);
  });
  find.addEventListener("keydown", function (event) {
    if (event.key !== "Enter" || !hits.length) return;
    event.preventDefault();
    go((current + (event.shiftKey ? hits.length - 1 : 1)) % hits.length);
  });

  var now = Date.now() / 1000;
  var today = days.findIndex(function (day) { return now < Number(day.getAttribute("data-to")); });
  show(today < 0 ? 0 : today);
  place(true);
  setInterval(function () { place(false); }, 30000);
})();
)js";

}  // namespace tvsched
