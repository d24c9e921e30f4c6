#[allow(unused_qualifications)]
#[automatically_derived]
impl <T> ::faultline::__private21::Error for W<T> where T: ::faultline::__private21::Error, Self: ::core::fmt::Debug + ::core::fmt::Display {
    fn source(&self) -> ::core::option::Option<&(dyn ::faultline::__private21::Error + 'static)> {
        use ::faultline::__private21::AsDynError as _;
        ::faultline::__private21::Error::source(self.0.as_dyn_error())
    }
}
#[allow(unused_qualifications)]
#[automatically_derived]
impl <T> ::core::fmt::Display for W<T> where T: ::core::fmt::Display {
    #[allow(clippy::used_underscore_binding)]
    fn fmt(&self, __formatter: &mut ::core::fmt::Formatter) -> ::core::fmt::Result {
        ::core::fmt::Display::fmt(&self.0, __formatter)
    }
}

