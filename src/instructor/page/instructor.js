// The instructor's page: one tile a console, redrawn from each snapshot the
// feed pushes. Every snapshot is the whole class, so a page that reconnects
// (or is reloaded) shows what is true now, never an alarm left from before.
// While the feed is down the page says so and tries again by itself.
'use strict';

(() => {
  const FEED_SILENT_MS = 3500; // the server pushes every second
  const RETRY_MS = [1000, 2000, 3000];
  const TREND_COLOURS = ['#2f5d95', '#1b8fb8', '#a0622d'];

  const $ = (id) => document.getElementById(id);
  const tiles = new Map(); // key -> tile
  let latest = null;
  let socket = null;
  let lastMessageAt = 0;
  let retries = 0;
  let retryTimer = 0;

  // What a test or a benchmark reads back.
  const stats = window.instructorPage = {
    snapshots: 0, connected: false, renderMs: 0, maxRenderMs: 0, totalRenderMs: 0,
  };

  function comma(value, digits) {
    return value.toFixed(digits).replace('.', ',');
  }

  function duration(seconds) {
    const s = seconds % 60;
    const m = Math.floor(seconds / 60) % 60;
    const h = Math.floor(seconds / 3600);
    const two = (n) => String(n).padStart(2, '0');
    if (h > 0) return `${h} ч ${two(m)} мин`;
    if (m > 0) return `${m} мин ${two(s)} с`;
    return `${s} с`;
  }

  function keyOf(c) { return `${c.name}\u0000${c.address}`; }

  // Text and styles are written only when they change: a page of fifty
  // tiles redrawn every second then costs the browser next to nothing.
  function setText(element, text) {
    const value = String(text);
    if (element.textContent !== value) element.textContent = value;
  }

  function makeTile(c) {
    const tile = $('tile').content.firstElementChild.cloneNode(true);
    const name = tile.querySelector('.name');
    name.textContent = c.name;
    name.title = c.name;
    tile.querySelector('.address').textContent = c.address;
    tile.dataset.name = c.name;
    const q = (selector) => tile.querySelector(selector);
    const all = (selector) => [...tile.querySelectorAll(selector)];
    tile.parts = {
      linkText: q('.link-text'), status: q('.status'), mode: q('.mode'),
      batches: q('.batches'), loads: q('.loads'), alarm: q('.alarm'), alarmTime: q('.alarm-time'),
      weights: all('.weight'), bunkers: all('.bunker'), motors: all('.motors li'),
      levels: all('.bunker .level'), fills: all('.bunker .fill'), canvas: q('canvas'),
      trend: null, visible: false,
    };
    // The canvas is drawn at the size the layout gives it, learnt after the
    // layout rather than asked for during a redraw.
    new ResizeObserver((entries) => {
      const box = entries[0].contentRect;
      const ratio = window.devicePixelRatio || 1;
      const canvas = tile.parts.canvas;
      canvas.width = Math.max(1, Math.round(box.width * ratio));
      canvas.height = Math.max(1, Math.round(box.height * ratio));
      if (tile.parts.trend) drawTrend(canvas, tile.parts.trend);
    }).observe(tile.parts.canvas);
    onScreen.observe(tile);
    return tile;
  }

  // A trend is drawn only while its tile is on the screen: a class larger
  // than the window costs no drawing below the fold.
  const onScreen = new IntersectionObserver((entries) => {
    for (const entry of entries) {
      const parts = entry.target.parts;
      parts.visible = entry.isIntersecting;
      if (parts.visible && parts.trend) drawTrend(parts.canvas, parts.trend);
    }
  });

  function show(tile, c) {
    const p = c.plant;
    const parts = tile.parts;
    if (tile.dataset.link !== c.link) {
      tile.classList.remove('online', 'stale', 'offline');
      tile.classList.add(c.link);
      tile.dataset.link = c.link;
    }
    setText(parts.linkText, c.linkText);
    let status = '';
    if (c.link === 'stale')
      status = c.age !== null ? `${c.fault}; данные ${duration(c.age)} назад` : c.fault;
    else if (c.link === 'offline')
      status = `нет связи: ${c.fault}`;
    setText(parts.status, status);

    const inAlarm = !!(p && p.alarm);
    tile.classList.toggle('in-alarm', inAlarm);
    const alarmFlag = inAlarm && c.link === 'online' ? '1' : '0';
    if (tile.dataset.alarm !== alarmFlag) tile.dataset.alarm = alarmFlag;
    const autoFlag = p && p.automatic ? '1' : '0';
    if (tile.dataset.auto !== autoFlag) tile.dataset.auto = autoFlag;
    if (!p) return;

    setText(parts.mode, p.automatic ? 'АВТОМАТ' : 'РУЧНОЙ');
    const modeTitle = p.automatic ? 'автоматический цикл (режим дозирования)' : 'ручной режим';
    if (parts.mode.title !== modeTitle) parts.mode.title = modeTitle;
    parts.mode.classList.toggle('automatic', p.automatic);
    setText(parts.batches, p.batches);
    setText(parts.loads, p.loads);

    if (parts.alarm.hidden === p.alarm) parts.alarm.hidden = !p.alarm;
    if (p.alarm && p.alarmSeconds !== null)
      setText(parts.alarmTime, `${p.alarmAtLeast ? 'не менее ' : ''}${duration(p.alarmSeconds)}`);

    parts.weights.forEach((dd, i) => setText(dd, `${comma(p.weights[i], 1)} кГ`));
    parts.bunkers.forEach((b, i) => b.classList.toggle('selected', p.selectedBunker === i + 1));
    parts.levels.forEach((level, i) => setText(level, p.levelTexts[i]));
    parts.fills.forEach((fill, i) => {
      const height = `${Math.min(100, p.levels[i] / 10)}%`;
      if (fill.style.height !== height) fill.style.height = height;
    });
    parts.motors.forEach((lamp, i) => lamp.classList.toggle('on', p.motors[i]));
    parts.trend = c.trend;
    if (parts.visible) drawTrend(parts.canvas, c.trend);
  }

  // Three bands, one a dispenser, each in its own scale: the shape of the
  // dosing matters here, the figures stand above.
  function drawTrend(canvas, trend) {
    const ratio = window.devicePixelRatio || 1;
    const { width, height } = canvas;
    const g = canvas.getContext('2d');
    g.clearRect(0, 0, width, height);
    const series = [trend.cement, trend.water, trend.inert];
    const band = height / series.length;
    const length = latest ? latest.trendLength : 120;
    const step = width / Math.max(1, length - 1);
    g.lineWidth = 1.5 * ratio;
    series.forEach((points, s) => {
      let top = 0;
      for (const v of points) if (v !== null && v > top) top = v;
      top = top || 1;
      const x0 = width - (points.length - 1) * step;
      g.strokeStyle = TREND_COLOURS[s];
      g.beginPath();
      let drawing = false;
      points.forEach((v, i) => {
        if (v === null) { drawing = false; return; }
        const x = x0 + i * step;
        const y = band * (s + 1) - 2 * ratio - (v / top) * (band - 4 * ratio);
        if (drawing) g.lineTo(x, y); else g.moveTo(x, y);
        drawing = true;
      });
      g.stroke();
    });
  }

  function selected(c) {
    const show = $('show').value;
    const inAlarm = c.link === 'online' && c.plant && c.plant.alarm;
    if (show === 'alarm') return inAlarm;
    if (show === 'trouble') return inAlarm || c.link !== 'online';
    return true;
  }

  function ordered(consoles) {
    const list = consoles.map((c, i) => ({ c, i }));
    const sort = $('sort').value;
    const alarmRank = ({ c }) => (c.link === 'online' && c.plant && c.plant.alarm ? 0
      : c.link !== 'online' ? 1 : 2);
    if (sort === 'alarm')
      list.sort((a, b) => alarmRank(a) - alarmRank(b)
        || (b.c.plant ? b.c.plant.alarmSeconds || 0 : 0) - (a.c.plant ? a.c.plant.alarmSeconds || 0 : 0)
        || a.i - b.i);
    else if (sort === 'name')
      list.sort((a, b) => a.c.name.localeCompare(b.c.name, 'ru') || a.i - b.i);
    return list.map(({ c }) => c);
  }

  function render() {
    if (!latest) return;
    const started = performance.now();
    const snapshot = latest;
    setText($('answering'), snapshot.answering);
    setText($('total'), snapshot.total);
    setText($('alarms'), snapshot.inAlarm);
    $('alarms-count').classList.toggle('active', snapshot.inAlarm > 0);

    const seen = new Set();
    const container = $('tiles');
    let position = 0;
    for (const c of ordered(snapshot.consoles)) {
      const key = keyOf(c);
      seen.add(key);
      let tile = tiles.get(key);
      if (!tile) {
        tile = makeTile(c);
        tiles.set(key, tile);
      }
      if (!selected(c)) {
        tile.remove();
        continue;
      }
      if (container.children[position] !== tile)
        container.insertBefore(tile, container.children[position] || null);
      ++position;
      show(tile, c);
    }
    for (const [key, tile] of tiles)
      if (!seen.has(key)) { tile.remove(); tiles.delete(key); }
    $('empty').hidden = position > 0;

    const now = new Date();
    setText($('updated'), `обновлено ${now.toLocaleTimeString('ru-RU')}`);
    const spent = performance.now() - started;
    stats.renderMs = spent;
    stats.totalRenderMs += spent;
    stats.maxRenderMs = Math.max(stats.maxRenderMs, spent);
  }

  function feedUp(up) {
    stats.connected = up;
    $('banner').hidden = up;
    document.body.classList.toggle('lost', !up);
    if (!up) {
      $('answering').textContent = '—';
      $('alarms').textContent = '—';
      $('alarms-count').classList.remove('active');
      $('updated').textContent = 'нет данных с сервера';
    }
  }

  function connect() {
    clearTimeout(retryTimer);
    const scheme = location.protocol === 'https:' ? 'wss://' : 'ws://';
    const ws = new WebSocket(`${scheme}${location.host}/ws`);
    socket = ws;
    ws.onmessage = (event) => {
      if (socket !== ws) return;
      lastMessageAt = Date.now();
      retries = 0;
      latest = JSON.parse(event.data);
      ++stats.snapshots;
      feedUp(true);
      render();
    };
    ws.onclose = () => {
      if (socket !== ws) return;
      socket = null;
      feedUp(false);
      retryTimer = setTimeout(connect, RETRY_MS[Math.min(retries++, RETRY_MS.length - 1)]);
    };
    ws.onerror = () => ws.close();
  }

  // A feed that stays open but silent (a server stopped, a network cut
  // without a word) is as lost as a closed one.
  setInterval(() => {
    if (socket && socket.readyState === WebSocket.OPEN && Date.now() - lastMessageAt > FEED_SILENT_MS) {
      const ws = socket;
      socket = null;
      ws.close();
      feedUp(false);
      retryTimer = setTimeout(connect, RETRY_MS[0]);
    }
  }, 1000);

  // The chosen order and filter stay across reloads, in the address.
  function readChoices() {
    const params = new URLSearchParams(location.hash.slice(1));
    for (const id of ['sort', 'show']) {
      const value = params.get(id);
      if (value && [...$(id).options].some((o) => o.value === value)) $(id).value = value;
    }
  }
  function keepChoices() {
    const params = new URLSearchParams({ sort: $('sort').value, show: $('show').value });
    history.replaceState(null, '', `#${params}`);
    render();
  }

  readChoices();
  $('sort').addEventListener('change', keepChoices);
  $('show').addEventListener('change', keepChoices);
  $('controls').addEventListener('submit', (e) => e.preventDefault());
  feedUp(false);
  $('banner').hidden = true; // not lost before the first try
  connect();
})();
