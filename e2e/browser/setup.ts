// Set-up of every browser test file: a test after which a page has an uncaught
// error fails, unless the test took that error as expected (Session.expectPageErrors).
import { afterEach } from 'vitest';
import { failOnUncaughtPageErrors } from './harness';

afterEach(() => failOnUncaughtPageErrors());
