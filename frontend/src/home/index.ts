export { WelcomeHome } from './WelcomeHome';
