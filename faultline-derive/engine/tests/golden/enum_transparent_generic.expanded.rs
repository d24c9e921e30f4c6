#[allow(unused_qualifications)]
#[automatically_derived]
impl <T> ::faultline::__private21::Error for Generic<T> where T: ::faultline::__private21::Error, Self: ::core::fmt::Debug + ::core::fmt::Display {
    fn source(&self) -> ::core::option::Option<&(dyn ::faultline::__private21::Error + 'static)> {
        use ::faultline::__private21::AsDynError as _;
        #[allow(deprecated)]
        match self {
            Generic::A { 0: transparent } => ::faultline::__private21::Error::source(transparent.as_dyn_error()),
            Generic::B { .. } => ::core::option::Option::None,
        }
    }
}
#[allow(unused_qualifications)]
#[automatically_derived]
impl <T> ::core::fmt::Display for Generic<T> where T: ::core::fmt::Display {
    fn fmt(&self, __formatter: &mut ::core::fmt::Formatter) -> ::core::fmt::Result {
        #[allow(unused_variables, deprecated, clippy::used_underscore_binding)]
        match self {
            Generic::A(_0) => ::core::fmt::Display::fmt(_0, __formatter),
            Generic::B {} => __formatter.write_str("plain"),
        }
    }
}

