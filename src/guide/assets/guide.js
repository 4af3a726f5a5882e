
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
