// Marks the page ready once the script has run, so a look at the window shows that scripts
// from the package execute.
document.addEventListener('DOMContentLoaded', () => {
  const status = document.getElementById('status');
  status.textContent = 'Ready: served from ' + location.origin;
  status.classList.add('ready');
});
