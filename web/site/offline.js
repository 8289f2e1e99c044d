// The page offline: registers the worker that keeps the site's files, where the browser
// allows one (https, or http on this machine), and tells the user when a new version is
// ready; its Reload button lets the new version take over and reloads the page.
const notice = document.getElementById('update-ready');

// A worker waiting while another controls the page is a new version; the first install
// is none.
function offerUpdate(registration) {
  if (registration.waiting && navigator.serviceWorker.controller) notice.hidden = false;
}

async function start() {
  if (!('serviceWorker' in navigator) || !window.isSecureContext) return;
  const registration = await navigator.serviceWorker.register('sw.js');
  let reloading = false;
  navigator.serviceWorker.addEventListener('controllerchange', () => {
    if (reloading) window.location.reload();
  });
  notice.querySelector('button').addEventListener('click', () => {
    if (!registration.waiting) { window.location.reload(); return; }
    reloading = true;
    registration.waiting.postMessage('activate');
  });
  const follow = (worker) => {
    if (worker) worker.addEventListener('statechange', () => offerUpdate(registration));
  };
  follow(registration.installing);
  registration.addEventListener('updatefound', () => follow(registration.installing));
  offerUpdate(registration);
  // A page left open looks for a new version every hour (the browser looks on each visit).
  setInterval(() => registration.update().catch(() => {}), 60 * 60 * 1000);
}

start().catch((error) => console.warn(`The page will not work offline: ${error.message}`));
